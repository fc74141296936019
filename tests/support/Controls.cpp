/*
 * Gathers each tested form's widgets by objectName through control, so tests reach them by the
 * names the program gives them. Each constructor looks every member up once, and a name the form
 * lacks, or a widget of another class, fails the running test and leaves that member null. The
 * structs hold raw pointers and delete nothing, so the pointers are only good while the form
 * lives.
 */
#include "support/Controls.h"

#include "gui/editresult/EditResult.h"
#include "gui/login/login.h"
#include "gui/main/DetailPanel.h"
#include "gui/main/Main.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace orvane::test {

// findChild searches all of the form's descendants, not only its direct children.
LoginControls::LoginControls(const TfmLogin& form)
    : etId(control<QLineEdit>(&form, "etId")), etPassword(control<QLineEdit>(&form, "etPassword")),
      etPhone(control<QLineEdit>(&form, "etPhone")), cbSaveLogin(control<QCheckBox>(&form, "cbSaveLogin")),
      bnOK(control<QPushButton>(&form, "bnOK")), bnCancel(control<QPushButton>(&form, "bnCancel"))
{
}

// form is declared first, so the lookups after it can use it; bn1 to bn4 are declared before
// buttons, so buttons copies pointers that are already found.
ResultDialog::ResultDialog(TfmEditResult& dialog)
    : form(&dialog), cbDone(control<QCheckBox>(form, "cbDone")),
      bnCallKeyboard(control<QPushButton>(form, "bnCallKeyboard")), bnCallMic(control<QPushButton>(form, "bnCallMic")),
      mmNote(control<QPlainTextEdit>(form, "mmNote")), pnResult(control<QFrame>(form, "pnResult")),
      bn1(control<QPushButton>(form, "bn1")), bn2(control<QPushButton>(form, "bn2")),
      bn3(control<QPushButton>(form, "bn3")), bn4(control<QPushButton>(form, "bn4")), buttons{bn1, bn2, bn3, bn4},
      bnOK(control<QPushButton>(form, "bnOK")), bnCancel(control<QPushButton>(form, "bnCancel"))
{
}

// fmEditResult is found among the main window's descendants, and MainWindow::dialog wraps it.
MainControls::MainControls(const TfmMain& form)
    : lbCallTime(control<QLabel>(&form, "lbCallTime")), bnRefresh(control<QToolButton>(&form, "bnRefresh")),
      bnCopyLine(control<QToolButton>(&form, "bnCopyLine")), bnCopyAll(control<QToolButton>(&form, "bnCopyAll")),
      G1(control<DetailPanel>(&form, "G1")), rbViewUnCheck(control<QRadioButton>(&form, "rbViewUnCheck")),
      rbViewAll(control<QRadioButton>(&form, "rbViewAll")), bnWriteResult(control<QToolButton>(&form, "bnWriteResult")),
      bnDone(control<QToolButton>(&form, "bnDone")), G21(control<QTableView>(&form, "G21")),
      lbCount(control<QLabel>(&form, "lbCount")), Timer1(control<QTimer>(&form, "Timer1")),
      fmEditResult(control<TfmEditResult>(&form, "fmEditResult"))
{
}

} // namespace orvane::test
