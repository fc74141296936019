#pragma once

#include "core/calls/ResultEntry.h"
#include "gui/ResultForm.h"

#include <array>
#include <optional>

class QCheckBox;
class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace orvane {

// The result entry dialog: one of four second-line results, a note and the
// done mark. Made once and reused; the done mark stays as it was left.
class TfmEditResult final : public ResultForm {
    Q_OBJECT
public:
    explicit TfmEditResult(QWidget* parent = nullptr);

    void setResultCaption(int choice, const QString& caption) override;
    void setEntryToRestore(std::optional<ResultEntry> entry) override { m_restore = std::move(entry); }
    [[nodiscard]] ResultEntry entry() const override;
    // 1 to 4 for the chosen result, 0 while none is chosen.
    [[nodiscard]] int SelectedBtnIndex() const noexcept { return m_choice; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void bnClick(int choice);
    // Paints the result buttons: the chosen one red, the others plain.
    void ClearButton();
    void bnOKClick();
    void bnCancelClick();

    [[nodiscard]] std::array<QPushButton*, 4> resultButtons() const { return {bn1, bn2, bn3, bn4}; }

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

    int m_choice = 0;
    QWidget* m_lastFocus = nullptr;
    std::optional<ResultEntry> m_restore;
};

} // namespace orvane
