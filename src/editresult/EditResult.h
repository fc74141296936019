#pragma once

#include "app/ModalForm.h"

#include <array>
#include <optional>

class QCheckBox;
class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace orvane {

// The result entry dialog: one of four second-line results, a note and the
// done mark. Made once and reused; the chosen result is the button painted red.
class TfmEditResult final : public ModalForm {
    Q_OBJECT
public:
    explicit TfmEditResult(QWidget* parent = nullptr);

    QCheckBox* cbDone;
    QPushButton* bnCallKeyboard;
    QPushButton* bnCallMic;
    QPlainTextEdit* mmNote;
    QFrame* pnResult;
    QPushButton* bn1;
    QPushButton* bn2;
    QPushButton* bn3;
    QPushButton* bn4;
    QFrame* pnMenu;
    QPushButton* bnOK;
    QPushButton* bnCancel;

    void FormCreate();
    void FormShow();
    void bnClick(QPushButton* button);
    void ClearButton();
    void bnOKClick();
    void bnCancelClick();
    // 1 to 4 for the first result button painted pure red, 0 for none.
    [[nodiscard]] int SelectedBtnIndex() const;

    // bn1 … bn4 by their 1-based index.
    [[nodiscard]] QPushButton* resultButton(int index) const;

    // What was typed for a call: the note (line breaks as CR LF) and the choice.
    struct Entry {
        QString note;
        int choice = 0;
    };
    // The entry as the dialog ended.
    [[nodiscard]] Entry entry() const;
    // An entry to show again at the next showing instead of an empty one.
    void setEntryToRestore(std::optional<Entry> entry) { m_restore = std::move(entry); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] std::array<QPushButton*, 4> resultButtons() const { return {bn1, bn2, bn3, bn4}; }

    QWidget* m_lastFocus = nullptr;
    std::optional<Entry> m_restore;
};

} // namespace orvane
