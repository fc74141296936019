/*
 * Gives the program's dialogs a fixed-size title-bar frame and an ending driven by a recorded
 * modal result rather than by keys.
 */
#include "gui/ModalForm.h"

#include <QKeyEvent>

namespace orvane {

ModalForm::ModalForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

ModalForm::ModalResult ModalForm::showModal()
{
    // The reset keeps a result left over from the previous showing from ending this one after its
    // first handler.
    m_modalResult = mrNone;
    const int result = exec();
    // Any exit code other than mrOk, including 0, is reported as Cancel.
    return result == mrOk ? mrOk : mrCancel;
}

void ModalForm::reject()
{
    // The close box and the system menu end with code 2 (mrCancel), not QDialog's Rejected (0).
    done(mrCancel);
}

void ModalForm::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc would accept or reject a QDialog; here no key ends the form.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void ModalForm::endIfModalResultSet()
{
    // While the result is still mrNone the dialog stays open, so a handler can refuse and let the
    // user correct the input.
    if (m_modalResult != mrNone)
        done(m_modalResult);
}

} // namespace orvane
