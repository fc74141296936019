#pragma once

#include <QObject>
#include <QTest>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class QToolButton;

namespace orvane {
class DetailPanel;
class TfmEditResult;
class TfmLogin;
class TfmMain;
} // namespace orvane

namespace orvane::test {

// A form's control by its objectName, as the program names it; fails the
// running test (and gives null) when the form has none.
template <typename Control>
Control* control(const QObject* form, const char* name)
{
    auto* found = form->findChild<Control*>(QLatin1String(name));
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("%1 has no %2").arg(form->objectName(), QLatin1String(name))), __FILE__,
                     __LINE__);
    return found;
}

// The sign-in dialog's controls.
struct LoginControls {
    explicit LoginControls(const TfmLogin& form);
    QLineEdit* etId;
    QLineEdit* etPassword;
    QLineEdit* etPhone;
    QCheckBox* cbSaveLogin;
    QPushButton* bnOK;
    QPushButton* bnCancel;
};

// The result dialog and its controls; -> reaches the dialog itself.
struct ResultDialog {
    explicit ResultDialog(TfmEditResult& form);
    TfmEditResult* operator->() const { return form; }
    // bn1 … bn4 by their 1-based index.
    [[nodiscard]] QPushButton* resultButton(int choice) const { return buttons.at(std::size_t(choice - 1)); }

    TfmEditResult* form;
    QCheckBox* cbDone;
    QPushButton* bnCallKeyboard;
    QPushButton* bnCallMic;
    QPlainTextEdit* mmNote;
    QFrame* pnResult;
    QPushButton* bn1;
    QPushButton* bn2;
    QPushButton* bn3;
    QPushButton* bn4;
    std::array<QPushButton*, 4> buttons;
    QPushButton* bnOK;
    QPushButton* bnCancel;
};

// The main window's controls.
struct MainControls {
    explicit MainControls(const TfmMain& form);
    QLabel* lbCallTime;
    QToolButton* bnRefresh;
    QToolButton* bnCopyLine;
    QToolButton* bnCopyAll;
    DetailPanel* G1;
    QRadioButton* rbViewUnCheck;
    QRadioButton* rbViewAll;
    QToolButton* bnWriteResult;
    QToolButton* bnDone;
    QTableView* G21;
    QLabel* lbCount;
    QTimer* Timer1;
    TfmEditResult* fmEditResult;
};

} // namespace orvane::test
