#pragma once

#include "gui/Messages.h"

#include <QDialog>

namespace orvane {

// A dialog that ends the way the program's forms do: a handler records the
// modal result, and the dialog ends only once that handler has returned, so
// its messages show over the open dialog. No key confirms or cancels it; the
// close box and the system menu end it with Cancel.
class ModalForm : public QDialog {
    Q_OBJECT
public:
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit ModalForm(QWidget* parent = nullptr);

    void setModalResult(ModalResult result) noexcept { m_modalResult = result; }
    [[nodiscard]] ModalResult modalResult() const noexcept { return m_modalResult; }

    // Shows the dialog modally and returns its modal result.
    ModalResult showModal();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // A click handler for one of the form's buttons.
    template <typename Form>
    [[nodiscard]] auto formHandler(Form* form, void (Form::*method)())
    {
        return [this, form, method] {
            runHandler([form, method] { (form->*method)(); });
            endIfModalResultSet();
        };
    }

private:
    void endIfModalResultSet();

    ModalResult m_modalResult = mrNone;
};

} // namespace orvane
