// The sign-in dialog driven in-process against the real directory and
// counselling servers.
#include "gui/Fonts.h"
#include "gui/login/login.h"
#include "gui/SignInContext.h"
#include "support/Controls.h"
#include "support/ModalDriver.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// The directory lookup as messages show it: the id goes in through %1 and the password is always
// four asterisks. For example, kMaskedLookup.arg("nohost") yields the statement with user='nohost'
// AND password='****'. Tests compare message prefixes against this, so a message that carried the
// real password would not match.
const QString kMaskedLookup =
    QStringLiteral("SELECT ip,M.scode,company FROM manager M LEFT OUTER JOIN server S ON S.scode=M.scode "
                   "WHERE user='%1' AND password='****';");
// The first line of every message about a server that was not reached.
const QString kNotReached =
    QStringLiteral("서버에 접속하지 못했습니다. 네트워크 연결을 확인하시고, 계속되면 관리자에게 알려 주십시오.\n\n");

// What one sign-in attempt left behind. It holds every message box shown, whether the dialog
// stayed visible, its result code, and the object name of the widget holding focus, which is empty
// when no widget has it.
struct Outcome {
    QStringList messages;
    // One string per box, in the same order as messages, formatted as "icon N, M button(s),
    // caption" so that expectPlainBoxes can compare each one against a single literal.
    QStringList boxStyles;
    bool stillOpen;
    // The value of dialog.result(), compared against ModalForm::mrOk or ModalForm::mrCancel.
    int result;
    QString focus;
};

} // namespace

// Each test builds its own dialog on m_context. The dialog writes MyHost and MyUCode there on
// success, and init clears the context, so values from one sign-in never reach the next test.
class tst_login : public QObject {
    Q_OBJECT

    SignInContext m_context;

    // Fills the three fields, clicks OK and reads back what happened. The optional onMessage
    // callback runs while each message box is up, so a caller can inspect server state at that
    // moment.
    Outcome signIn(const QString& id, const QString& password, const QString& phone,
                   std::function<void(const ModalDriver::Message&)> onMessage = {})
    {
        // The dialog lives on the stack and is gone when this returns; cleanup then checks that no
        // window was left open.
        TfmLogin dialog(m_context);
        const LoginControls c(dialog);
        dialog.show();
        c.etId->setText(id);
        c.etPassword->setText(password);
        c.etPhone->setText(phone);
        // The driver exists before the click because the messages raised while the click is
        // handled are the ones it must record and dismiss.
        ModalDriver driver;
        driver.onMessage = std::move(onMessage);
        QTest::mouseClick(c.bnOK, Qt::LeftButton);
        QStringList styles;
        // With icon 0, one button and caption tst_login, each style reads "icon 0, 1 button(s),
        // tst_login".
        for (const ModalDriver::Message& m : driver.messages())
            styles << QStringLiteral("icon %1, %2 button(s), %3").arg(int(m.icon)).arg(m.buttons).arg(m.caption);
        // The focus name is read while the dialog still exists, and is empty when nothing has
        // focus.
        return {driver.texts(), styles, dialog.isVisible(), dialog.result(),
                dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString()};
    }

    // Every message is a plain box with one OK button and the program's title.
    static void expectPlainBoxes(const Outcome& outcome)
    {
        // An outcome with no boxes passes trivially.
        for (const QString& style : outcome.boxStyles)
            QCOMPARE(style, QStringLiteral("icon 0, 1 button(s), tst_login"));
    }

    // Called once signIn has returned and the dialog is destroyed. A nonzero count on either
    // server means a connection outlived the dialog.
    void expectNoConnectionsLeft()
    {
        QCOMPARE(otherConnections(directoryDb()), 0);
        QCOMPARE(otherConnections(counsellingDb()), 0);
    }

private slots:
    // Seeds the servers once for the whole class. Four managers cover a reachable counselling
    // host, an empty host, an unreachable host, and a Korean id and password. Two counsellors are
    // added, one with a plain phone and one with a hyphenated phone. Font substitutes are
    // installed first so the font fallback checked in layoutAndFocus can hold.
    void initTestCase()
    {
        installKoreanFontSubstitutes();
        clearDirectory();
        clearCounselling();
        addManager(QStringLiteral("kim1"), QStringLiteral("pass"), QStringLiteral("S1"), kCounsellingHost);
        addManager(QStringLiteral("nohost"), QStringLiteral("pass"), QStringLiteral("S9"), QString());
        addManager(QStringLiteral("downhost"), QStringLiteral("pass"), QStringLiteral("S3"), kUnreachableHost);
        addManager(QStringLiteral("이상담원"), QStringLiteral("비밀번호"), QStringLiteral("S1"), QString());
        addCounsellor(QStringLiteral("C01"), QStringLiteral("박상담"), QStringLiteral("01012345678"));
        addCounsellor(QStringLiteral("C02"), QStringLiteral("최상담"), QStringLiteral("010-2222-3333"));
    }

    // Resets the shared context before every test function and every data row.
    void init() { m_context = {}; }
    void cleanup() { verifyNoWindowLeftOpen(); }

    // Each row fails exactly one field check; the message and the focused field name the first
    // field that fails. The rows show the minimums: "kim" (3) fails where "kim1" (4) passes, "pas"
    // (3) fails where "pass" (4) passes, and a 10-digit phone fails where an 11-digit one passes.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("id of 3") << "kim"
                                 << "pass"
                                 << "01012345678"
                                 << "아이디를 입력하여 주십시오"
                                 << "etId";
        // All three fields are empty, yet only the id message appears: checking stops at the first
        // failure.
        QTest::newRow("empty id") << ""
                                  << ""
                                  << ""
                                  << "아이디를 입력하여 주십시오"
                                  << "etId";
        QTest::newRow("password of 3") << "kim1"
                                       << "pas"
                                       << "01012345678"
                                       << "패스워드를 입력하여 주십시오"
                                       << "etPassword";
        QTest::newRow("phone of 10") << "kim1"
                                     << "pass"
                                     << "0101234567"
                                     << "휴대폰번호를 입력하여 주십시오"
                                     << "etPhone";
        // Korean syllables count one each, not by their bytes.
        QTest::newRow("korean id of 3") << "이상담"
                                        << "비밀번호"
                                        << "01012345678"
                                        << "아이디를 입력하여 주십시오"
                                        << "etId";
    }
    // A failed input check shows exactly one plain box, keeps the dialog open and moves focus to
    // the offending field. MyHost stays empty, showing the context was never filled.
    void inputChecks()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const Outcome outcome = signIn(id, password, phone);
        QCOMPARE(outcome.messages, QStringList{message});
        expectPlainBoxes(outcome);
        QVERIFY(outcome.stillOpen);
        QCOMPARE(outcome.focus, focus);
        QVERIFY(m_context.MyHost.isEmpty());
    }

    // The two rows reach the two counsellors seeded in initTestCase, by the exact-minimum inputs
    // and by a phone typed with hyphens as stored.
    void signsIn_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("ucode");
        QTest::newRow("exact minimum lengths") << "kim1"
                                               << "pass"
                                               << "01012345678"
                                               << "C01";
        QTest::newRow("hyphenated phone as stored") << "kim1"
                                                    << "pass"
                                                    << "010-2222-3333"
                                                    << "C02";
    }
    // Success shows no message, closes the dialog with mrOk, and leaves the counselling host and
    // the matching counsellor code in the context. Afterwards neither server keeps a connection.
    void signsIn()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, phone);
        QFETCH(QString, ucode);
        const Outcome outcome = signIn(id, password, phone);
        QCOMPARE(outcome.messages, QStringList());
        QVERIFY(!outcome.stillOpen);
        QCOMPARE(outcome.result, int(ModalForm::mrOk));
        QCOMPARE(m_context.MyHost, kCounsellingHost);
        QCOMPARE(m_context.MyUCode, ucode);
        expectNoConnectionsLeft();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        // Empty means neither server should hold a connection while the box is up.
        QTest::addColumn<QString>("openServer"); // which server still holds our connection during the message
        QTest::newRow("wrong password") << "kim1"
                                        << "wrong"
                                        << "01012345678"
                                        << "아이디 또는 비밀번호 또는 폰번호를 잘못 입력하였습니다."
                                        << "directory";
        // Quote-laden id and password match no manager and get the same message as a wrong
        // password.
        QTest::newRow("injection as id") << "' OR '1'='1"
                                         << "' OR '1'='1"
                                         << "01012345678"
                                         << "아이디 또는 비밀번호 또는 폰번호를 잘못 입력하였습니다."
                                         << "directory";
        QTest::newRow("unregistered phone") << "kim1"
                                            << "pass"
                                            << "01099999999"
                                            << "사용자폰이[01099999999] 등록되어 있지 않습니다."
                                            << "counselling";
        // The message echoes the phone exactly as typed, percent signs and quote included.
        QTest::newRow("phone with %s") << "kim1"
                                       << "pass"
                                       << "%s%d'0123456"
                                       << "사용자폰이[%s%d'0123456] 등록되어 있지 않습니다."
                                       << "counselling";
        // The message is kNotReached, then the masked lookup for nohost, then a line saying the
        // server address is empty.
        QTest::newRow("no server row") << "nohost"
                                       << "pass"
                                       << "01012345678"
                                       << kNotReached + kMaskedLookup.arg("nohost")
                                              + "\n서버 주소가 비어 있어 접속할 수 없습니다."
                                       << "";
    }
    void failures()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        QFETCH(QString, openServer);
        // -1 stays if no box ever appeared. Since the expected values are 0 or 1, both comparisons
        // below then fail instead of passing by chance.
        int directoryOpen = -1;
        int counsellingOpen = -1;
        // Counts connections on both servers at the moment the stage's message is shown.
        const Outcome outcome = signIn(id, password, phone, [&](const ModalDriver::Message&) {
            directoryOpen = otherConnections(directoryDb());
            counsellingOpen = otherConnections(counsellingDb());
        });
        QCOMPARE(outcome.messages, QStringList{message});
        expectPlainBoxes(outcome);
        QVERIFY(!outcome.stillOpen);
        QCOMPARE(outcome.result, int(ModalForm::mrCancel));
        // The connection is closed after a stage's own message, before the error guard's.
        QCOMPARE(directoryOpen, openServer == "directory" ? 1 : 0);
        QCOMPARE(counsellingOpen, openServer == "counselling" ? 1 : 0);
        // No failure leaves a counsellor code in the context.
        QVERIFY(m_context.MyUCode.isEmpty());
        expectNoConnectionsLeft();
    }

    // downhost's server row points at an unreachable host. The message must start with
    // kNotReached, the masked statement for downhost and a newline. It must also name the host and
    // never show 'pass'. MyHost is already set from the directory answer, even though the later
    // connect failed.
    void refusedCounsellingConnectShowsMaskedStatement()
    {
        const Outcome outcome =
            signIn(QStringLiteral("downhost"), QStringLiteral("pass"), QStringLiteral("01012345678"));
        QCOMPARE(outcome.messages.size(), 1);
        const QString text = outcome.messages.first();
        QVERIFY2(text.startsWith(kNotReached + kMaskedLookup.arg("downhost") + u'\n'), qPrintable(text));
        QVERIFY2(text.contains(kUnreachableHost), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("'pass'")));
        QCOMPARE(outcome.result, int(ModalForm::mrCancel));
        QCOMPARE(m_context.MyHost, kUnreachableHost);
        expectNoConnectionsLeft();
    }

    void unreachableDirectoryShowsTheClientError()
    {
        // The directory server is restarted right after the sign-in, before any comparison can end
        // the test early and leave it stopped.
        serverControl(QStringLiteral("stop"), QStringLiteral("directory"));
        const Outcome outcome = signIn(QStringLiteral("kim1"), QStringLiteral("pass"), QStringLiteral("01012345678"));
        serverControl(QStringLiteral("start"), QStringLiteral("directory"));
        QCOMPARE(outcome.messages.size(), 1);
        // No statement yet: the client's own text after the Korean line, never an empty box.
        QVERIFY2(outcome.messages.first().startsWith(kNotReached), qPrintable(outcome.messages.first()));
        QVERIFY2(outcome.messages.first().contains(kDirectoryHost), qPrintable(outcome.messages.first()));
        // The lookup never ran, so no statement text can appear.
        QVERIFY(!outcome.messages.first().contains(QStringLiteral("SELECT")));
        QCOMPARE(outcome.result, int(ModalForm::mrCancel));
    }

    // Return, Enter and Escape in the id and phone fields neither submit nor close the dialog.
    // Waiting for an active window lets the key clicks reach the focused fields. The short wait
    // lets any queued reaction run before the checks.
    void keysDoNothing()
    {
        TfmLogin dialog(m_context);
        const LoginControls c(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        c.etId->setText(QStringLiteral("kim1"));
        c.etPassword->setText(QStringLiteral("pass"));
        c.etPhone->setText(QStringLiteral("01012345678"));
        ModalDriver driver;
        // The casts give the initializer list a single element type.
        for (QWidget* target : {static_cast<QWidget*>(c.etId), static_cast<QWidget*>(c.etPhone)}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QTest::qWait(50);
        QVERIFY(dialog.isVisible());
        QVERIFY(driver.messages().isEmpty());
        QVERIFY(m_context.MyHost.isEmpty());
    }

    void cancelling_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("cancel button") << false;
        QTest::newRow("close box") << true;
    }
    void cancelling()
    {
        QFETCH(bool, closeBox);
        TfmLogin dialog(m_context);
        const LoginControls c(dialog);
        dialog.show();
        c.etId->setText(QStringLiteral("kim1"));
        c.etPassword->setText(QStringLiteral("pass"));
        c.etPhone->setText(QStringLiteral("01012345678"));
        // close() goes through the same path as the window's close box.
        if (closeBox)
            dialog.close();
        else
            QTest::mouseClick(c.bnCancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Both ways give mrCancel and leave the context untouched.
        QCOMPARE(dialog.result(), int(ModalForm::mrCancel));
        QVERIFY(m_context.MyHost.isEmpty());
    }

    // Checks fixed geometry and focus behaviour. In the 208-wide bar, OK spans 33 to 103 and
    // Cancel starts at 105 with the same width. The pair ends at 175, which leaves 33 pixels on
    // each side.
    void layoutAndFocus()
    {
        TfmLogin dialog(m_context);
        const LoginControls c(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.size(), QSize(228, 216));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Orvane Viewer"));
        QCOMPARE(dialog.focusWidget(), c.etId);
        // The button pair is centred in the bar.
        QCOMPARE(control<QFrame>(&dialog, "pnMenu")->width(), 208);
        QCOMPARE(c.bnOK->geometry(), QRect(33, 0, 70, 31));
        QCOMPARE(c.bnCancel->x(), 105);
        for (QPushButton* button : {c.bnOK, c.bnCancel}) {
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(c.etPassword->echoMode(), QLineEdit::Password);
        // The style is asked for the echo character so the '#' mask is checked as drawn, not only
        // as set.
        QCOMPARE(c.etPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, c.etPassword),
                 int(u'#'));
        // Tab order: id, password, the check box, then the mobile number.
        QStringList order;
        // Four Tab presses from etId record the focus chain; where the fifth would go is not
        // checked.
        for (int i = 0; i < 4; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList{"etId", "etPassword", "cbSaveLogin", "etPhone"}));
        // The id field has its length cap set to the largest int.
        QCOMPARE(c.etId->maxLength(), std::numeric_limits<int>::max());
        // "맑은 고딕" is asked for by name and falls back to an installed Korean font.
        QCOMPARE(dialog.font().family(), QStringLiteral("맑은 고딕"));
        // The requested family is kept on the font, while the resolved font is the substitute
        // installed in initTestCase.
        QCOMPARE(QFontInfo(dialog.font()).family(), QStringLiteral("NanumGothic"));
    }
};

QTEST_MAIN(tst_login)
#include "tst_login.moc"
