// The start-up sequence as the program runs it: settings file read, sign-in,
// settings file written, main window, exit code.
#include "app/Startup.h"
#include "core/settings/ProgramFiles.h"
#include "gui/Messages.h"
#include "gui/login/login.h"
#include "gui/main/Main.h"
#include "support/Controls.h"
#include "support/Files.h"
#include "support/ModalDriver.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

// Program path handed to runProgram; its folder is not the working folder of these runs, so the
// settings file is looked for in the working folder.
const QString kProgram = QStringLiteral("/opt/orvane/OrvaneViewer");

// What the user does in the sign-in dialog.
struct Typing {
    // Each field is typed into its box; ignored when cancel is set.
    QString id, password, phone;
    // Whether the save box is left ticked before OK.
    bool save = true;
    // When set, Cancel is clicked and nothing is typed.
    bool cancel = false;
};

// What the sign-in dialog showed before the user typed.
struct Prefill {
    // Box contents as the program filled them from the settings file, read before any typing.
    QString id, password, phone;
    bool save = false;
};

// Everything one program run showed; exitCode stays -1 only if runProgram never returned.
struct Run {
    int exitCode = -1;
    Prefill prefill;
    QStringList messages;
    QList<QMessageBox::Icon> icons;
    bool mainWindowShown = false;
    // The settings file as it was when the main window first showed.
    QByteArray settingsAtMainWindow;
};

// A run in `folder` of the program at `program`; `settingsFolder`: where its
// settings file is expected (the working folder when empty).
Run runIn(const QString& folder, const Typing& typing, const QString& program = kProgram, QString settingsFolder = {})
{
    // An empty settingsFolder means the working folder, where the settings file is expected in
    // most tests.
    if (settingsFolder.isEmpty())
        settingsFolder = folder;
    Run run;
    // The settings file is found relative to the working folder, so the run changes it and
    // restores the previous one after the program ends.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    ModalDriver driver;
    // Called for each modal the program opens; only the sign-in form is driven here, while message
    // boxes are read back from driver.messages() after the run.
    driver.onModal = [&](QWidget* modal) {
        auto* form = qobject_cast<TfmLogin*>(modal);
        if (!form)
            return;
        const LoginControls login(*form);
        // Captured before typing, so it records what the program put in the dialog.
        run.prefill = {login.etId->text(), login.etPassword->text(), login.etPhone->text(),
                       login.cbSaveLogin->isChecked()};
        // Cancel skips typing entirely, so prefill is all the run tells about the dialog.
        if (typing.cancel) {
            login.bnCancel->click();
            return;
        }
        login.etId->setText(typing.id);
        login.etPassword->setText(typing.password);
        login.etPhone->setText(typing.phone);
        login.cbSaveLogin->setChecked(typing.save);
        login.bnOK->click();
    };
    // The main window never closes by itself, so this timer closes it and lets runProgram return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Only a visible main window counts; the title check makes mainWindowShown false for a
            // window with another title.
            if (qobject_cast<TfmMain*>(window) && window->isVisible()) {
                run.mainWindowShown = window->windowTitle() == QStringLiteral("Orvane Viewer");
                // Snapshot taken while the window is open, so a test can tell the file was already
                // written before it.
                run.settingsAtMainWindow = readFile(QDir(settingsFolder).filePath(QStringLiteral("OrvaneViewer.ini")));
                window->close();
            }
        }
    });
    // Polls every 20 ms for as long as the program runs.
    closer.start(20);
    // Blocks until the program ends, including the dialogs and the main window.
    run.exitCode = runProgram(program);
    for (const ModalDriver::Message& m : driver.messages()) {
        run.messages << m.text;
        run.icons << m.icon;
    }
    QDir::setCurrent(previous);
    return run;
}

// Matches the manager and counsellor added in initTestCase, so this sign-in succeeds.
const Typing kGoodSignIn{QStringLiteral("kim1"), QStringLiteral("pass"), QStringLiteral("01012345678")};
// Empty boxes, save unticked, cancel set: the user only presses Cancel.
const Typing kCancel{{}, {}, {}, false, true};

} // namespace

// Each test runs the whole program in the temporary folder and checks the settings file it leaves
// and the dialogs it shows.
class tst_startup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Settings file in the working folder used by most runs.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("OrvaneViewer.ini")); }
    // The user's own settings folder, as XDG_CONFIG_HOME names it for the run.
    QString userFolder() const { return m_dir.filePath(QStringLiteral("config/orvane-viewer")); }

private slots:
    void initTestCase()
    {
        // Points the user's own settings folder into the temporary folder, so no run touches the
        // real user's settings.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        // The sign-in checks id, password and phone against these rows: manager kim1 and
        // counsellor C01 with the phone of kGoodSignIn.
        clearDirectory();
        clearCounselling();
        addManager(QStringLiteral("kim1"), QStringLiteral("pass"), QStringLiteral("S1"), kCounsellingHost);
        addCounsellor(QStringLiteral("C01"), QStringLiteral("박상담"), QStringLiteral("01012345678"));
    }

    void init()
    {
        // Each test starts with no settings file in either place.
        QFile::remove(iniPath());
        QDir(userFolder()).removeRecursively();
    }

    // A test that left a window open fails here.
    void cleanup() { verifyNoWindowLeftOpen(); }

    // Title: base name cut at its first dot, first letter upper and the rest lower; settings and
    // kept names drop only the last suffix, so "/x/ORVANE.VIEWER.exe" gives "Orvane",
    // "ORVANE.VIEWER.ini" and "ORVANE.VIEWER.kept".
    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("kept");
        QTest::newRow("program") << "/usr/bin/OrvaneViewer"
                                 << "Orvaneviewer"
                                 << "OrvaneViewer.ini"
                                 << "OrvaneViewer.kept";
        QTest::newRow("with extension") << "/x/OrvaneViewer.exe"
                                        << "Orvaneviewer"
                                        << "OrvaneViewer.ini"
                                        << "OrvaneViewer.kept";
        QTest::newRow("cut at first dot") << "/x/ORVANE.VIEWER.exe"
                                          << "Orvane"
                                          << "ORVANE.VIEWER.ini"
                                          << "ORVANE.VIEWER.kept";
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, settings);
        QFETCH(QString, kept);
        QCOMPARE(applicationTitleFor(path), title);
        QCOMPARE(settingsFileNameFor(path), settings);
        QCOMPARE(keptFileNameFor(path), kept);
    }

    // Cancel ends with exit code 0, makes no settings file and shows the dialog empty and
    // unticked.
    void cancelledSignInWritesNothing()
    {
        const Run run = runIn(m_dir.path(), kCancel);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.mainWindowShown);
        QVERIFY(!QFile::exists(iniPath()));
        QCOMPARE(run.prefill.save, false);
        QCOMPARE(run.prefill.id, QString());
    }

    void failedSignInLeavesTheFileUntouched()
    {
        // An existing file whose bytes must survive a failed sign-in unchanged.
        const QByteArray before = "[login]\nsave=1\nuser=kim1\npassword=old\nphone=01012345678\n";
        writeFile(iniPath(), before);
        const Run run =
            runIn(m_dir.path(), {QStringLiteral("kim1"), QStringLiteral("wrong"), QStringLiteral("01012345678")});
        QCOMPARE(run.exitCode, 0);
        // Exactly one message, shown with no icon.
        QCOMPARE(run.messages, QStringList{"아이디 또는 비밀번호 또는 폰번호를 잘못 입력하였습니다."});
        QCOMPARE(run.icons, QList<QMessageBox::Icon>{QMessageBox::NoIcon});
        QVERIFY(!run.mainWindowShown);
        QCOMPARE(readFile(iniPath()), before);
    }

    void firstSignInCreatesThePrivateFile()
    {
        const Run run = runIn(m_dir.path(), kGoodSignIn);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.messages.isEmpty());
        QVERIFY(run.mainWindowShown);
        // A successful sign-in with the box ticked writes exactly these four keys in this order.
        QCOMPARE(readFile(iniPath()), QByteArray("[login]\nsave=1\nuser=kim1\npassword=pass\nphone=01012345678\n"));
        // Written before the main window was made.
        QCOMPARE(run.settingsAtMainWindow, readFile(iniPath()));
        // Only the owner may read or write it, since it holds the password.
        QCOMPARE(modeOf(iniPath()) & 0777, 0600);

        // The next start fills the dialog from it.
        const Run again = runIn(m_dir.path(), kGoodSignIn);
        QCOMPARE(again.prefill.save, true);
        QCOMPARE(again.prefill.id, QStringLiteral("kim1"));
        QCOMPARE(again.prefill.password, QStringLiteral("pass"));
        QCOMPARE(again.prefill.phone, QStringLiteral("01012345678"));
    }

    void untickedBoxEmptiesTheKeys()
    {
        // save=0x1 still prefills as ticked; an unticked box on OK then writes save=0 and empties
        // every other key.
        writeFile(iniPath(), "[login]\nsave=0x1\nuser=kim1\npassword=pass\nphone=01012345678\n");
        Typing typing = kGoodSignIn;
        typing.save = false;
        const Run run = runIn(m_dir.path(), typing);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.prefill.save, true);
        QCOMPARE(run.prefill.id, QStringLiteral("kim1"));
        QCOMPARE(readFile(iniPath()), QByteArray("[login]\nsave=0\nuser=\npassword=\nphone=\n"));
    }

    void saveOffLeavesTheBoxesEmpty()
    {
        // Save=0 leaves every box empty and unticked though the file holds values.
        writeFile(iniPath(), "[LOGIN]\nSave=0\nuser=kim1\npassword=pass\nphone=01012345678\n");
        const Run run = runIn(m_dir.path(), kCancel);
        QCOMPARE(run.prefill.save, false);
        QCOMPARE(run.prefill.id, QString());
        QCOMPARE(run.prefill.password, QString());
        QCOMPARE(run.prefill.phone, QString());
    }

    void refusedWriteEndsWithExitCodeOne()
    {
        // A folder that takes files, whose settings file cannot be read or
        // written (a folder in its place: root ignores a file's mode).
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("OrvaneViewer.ini")));
        // Removes the folder even when a check fails, so init finds a clean temporary folder.
        const auto removed = qScopeGuard([&] { QDir(m_dir.path()).rmdir(QStringLiteral("OrvaneViewer.ini")); });
        const Run run = runIn(m_dir.path(), kGoodSignIn);
        // A write failure ends the program with exit code 1 before the main window, after the
        // critical error box.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.messages, QStringList{"Unable to write to " + iniPath()});
        QCOMPARE(run.icons, QList<QMessageBox::Icon>{QMessageBox::Critical}); // the standard error box
        QVERIFY(!run.mainWindowShown);
    }

    // A working folder that cannot hold the settings file, or is the
    // program's own: the settings (and the kept results) live in the user's
    // own folder, made for its owner; one placed in the working folder is
    // read first.
    void aFolderThatCannotHoldTheSettingsUsesTheUsersOwn_data()
    {
        // Working folder of the run.
        QTest::addColumn<QString>("folder");
        // When true, the program itself lies in the working folder.
        QTest::addColumn<bool>("programsOwn");
        // A settings file placed in the working folder first; empty for none.
        QTest::addColumn<QByteArray>("placed");
        // Root ignores a read-only folder's mode, but no file can be made in /proc.
        QTest::newRow("takes no new file") << "/proc" << false << QByteArray();
        QTest::newRow("the program's own folder") << m_dir.path() << true << QByteArray();
        QTest::newRow("the program's own folder, a settings file placed there")
            << m_dir.path() << true << QByteArray("[login]\nsave=1\nuser=kim1\npassword=pass\nphone=01012345678\n");
    }
    void aFolderThatCannotHoldTheSettingsUsesTheUsersOwn()
    {
        QFETCH(QString, folder);
        QFETCH(bool, programsOwn);
        QFETCH(QByteArray, placed);
        // The placed file is only read, never rewritten.
        if (!placed.isEmpty())
            writeFile(QDir(folder).filePath(QStringLiteral("OrvaneViewer.ini")), placed);
        const QString program = programsOwn ? QDir(folder).filePath(QStringLiteral("OrvaneViewer")) : kProgram;
        // The snapshot is then taken from the user's own settings folder.
        const Run run = runIn(folder, kGoodSignIn, program, userFolder());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.messages, QStringList());
        QVERIFY(run.mainWindowShown);
        // The placed file fills the dialog; with none the id box starts empty.
        QCOMPARE(run.prefill.id, placed.isEmpty() ? QString() : QStringLiteral("kim1"));
        const QString own = QDir(userFolder()).filePath(QStringLiteral("OrvaneViewer.ini"));
        QCOMPARE(readFile(own), QByteArray("[login]\nsave=1\nuser=kim1\npassword=pass\nphone=01012345678\n"));
        QCOMPARE(run.settingsAtMainWindow, readFile(own));
        QCOMPARE(modeOf(own) & 0777, 0600);
        // The user's settings folder is made readable only by its owner.
        QCOMPARE(modeOf(userFolder()) & 0777, 0700);
        // What was placed is left as it was.
        if (!placed.isEmpty())
            QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("OrvaneViewer.ini"))), placed);
        else if (programsOwn)
            QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("OrvaneViewer.ini"))));
    }
};

// QTEST_MAIN makes a QApplication, which the dialogs and main window need.
QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
