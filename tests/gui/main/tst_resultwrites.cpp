// The main window's record updates (결과입력 and 완료처리), what it keeps when a
// write fails and the close request under an open dialog: through the real
// windows, against the real counselling server.
#include "gui/editresult/EditResult.h"
#include "core/calls/KeptEntries.h"
#include "core/platform/UserFolders.h"
#include "core/settings/ProgramFiles.h"
#include "gui/platform/CloseRequest.h"
#include "gui/main/CallListModel.h"
#include "gui/main/DetailPanel.h"
#include "gui/main/WriteMessages.h"
#include "support/Files.h"
#include "support/MainFixture.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::test;

namespace {

enum class Ending { Ok, Cancel, CloseBox, Escape, StayOpen };

// What the counsellor does in the result dialog.
struct Entry {
    int choice = 2;
    QString note = {};
    bool done = false;
    Ending ending = Ending::Ok;
    std::function<void(ResultDialog&)> meanwhile = {}; // runs before the dialog ends
};

struct Seen {
    QString note; // the note box as the dialog opened
    int choice = 0;
    bool okEnabled = false;
};

const QString kResultNotSaved = QStringLiteral(
    "상담결과를 저장하지 못했습니다.\n입력하신 내용은 보관해 두었으니, 이 상담자료에서 [결과입력]을 다시 눌러 저장해 "
    "주십시오.\n\n");
const QString kDoneNotSaved = QStringLiteral("완료처리를 하지 못했습니다.\n\n");

QString storedNote(qint64 id)
{
    return stored(id, "note");
}

// An entry for call `id` as a copy of the program killed right after sending
// it on the note `sentOn` leaves it in the window's kept file.
void keepSentEntry(const MainWindow& w, qint64 id, const ResultEntry& entry, const QString& sentOn)
{
    KeptEntries kept(w.context.CurDir, platform::userStateFolder(),
                     keptFileNameFor(QCoreApplication::applicationFilePath()), w.context.MyHost, w.context.MyUCode);
    QVERIFY(kept.keep(id, {KeptEntries::newKey(), entry, sentOn, KeptEntries::newKey()}).path);
}

} // namespace

class tst_resultwrites : public QObject {
    Q_OBJECT

    // Opens the dialog with bnWriteResult, does the entry and returns what it showed.
    static Seen enter(MainWindow& w, const Entry& entry, ModalDriver& driver)
    {
        Seen seen;
        driver.onModal = [&](QWidget* modal) {
            auto* form = qobject_cast<TfmEditResult*>(modal);
            if (!form)
                return;
            ResultDialog dialog(*form);
            seen = {dialog.mmNote->toPlainText(), dialog->SelectedBtnIndex(), dialog.bnOK->isEnabled()};
            if (entry.choice)
                dialog.resultButton(entry.choice)->click();
            if (!entry.note.isNull())
                dialog.mmNote->setPlainText(entry.note);
            dialog.cbDone->setChecked(entry.done);
            if (entry.meanwhile)
                entry.meanwhile(dialog);
            switch (entry.ending) {
            case Ending::Ok:
                dialog.bnOK->click();
                break;
            case Ending::Cancel:
                dialog.bnCancel->click();
                break;
            case Ending::CloseBox:
                dialog->close();
                break;
            case Ending::Escape:
                QTest::keyClick(dialog.form, Qt::Key_Escape);
                QVERIFY(dialog->isVisible());
                dialog.bnCancel->click();
                break;
            case Ending::StayOpen:
                // The test's own steps end it; should one fail, do not leave it open.
                if (dialog->isVisible())
                    dialog.bnCancel->click();
                break;
            }
        };
        w.bnWriteResult->click();
        driver.onModal = {};
        return seen;
    }

    static Seen enter(MainWindow& w, const Entry& entry)
    {
        ModalDriver driver;
        const Seen seen = enter(w, entry, driver);
        [&] { QCOMPARE(driver.texts(), QStringList()); }();
        return seen;
    }

private slots:
    void init()
    {
        clearCounselling();
        addResultLabels();
    }

    void cleanup() { verifyNoWindowLeftOpen(); }

    void typicalEvent()
    {
        addCall({.note = QStringLiteral("/첫 통화")});
        const qint64 id = addCall({.done = 0, .note = QStringLiteral("/1차 상담 후 연결")});
        addCall({.done = 1});
        MainWindow w;
        w.show();
        w.rbViewAll->click();
        w.G21->selectRow(1);
        QCOMPARE(w.list().integer(u"Id"), id);

        enter(w, {.choice = 2, .note = QStringLiteral("보호자와 통화함"), .done = true});

        QCOMPARE(stored(id, "result2"), QStringLiteral("2"));
        QCOMPARE(stored(id, "done"), QStringLiteral("1"));
        QCOMPARE(storedNote(id), QStringLiteral("/1차 상담 후 연결/보호자와 통화함"));
        // The re-read keeps the call current and everything follows it.
        QCOMPARE(w.list().integer(u"Id"), id);
        QCOMPARE(w.list().recNo(), 2);
        QCOMPARE(w.detail("note"), QStringLiteral("\r\n1차 상담 후 연결\r\n보호자와 통화함"));
        QCOMPARE(w.detail("resultStr2"), QStringLiteral("재상담필요")); // table result, Id 2
        QCOMPARE(w.G21->model()->index(1, CallListModel::Done).data(Qt::CheckStateRole), QVariant(Qt::Checked));
        QVERIFY(!w.bnDone->isEnabled());
    }

    void writesTheEntry_data()
    {
        QTest::addColumn<QVariant>("storedNote");
        QTest::addColumn<QVariant>("storedDone");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("expectedNote");
        QTest::addColumn<QString>("expectedDone");
        QTest::newRow("empty note adds a lone slash") << QVariant("/a") << QVariant(0) << "" << false << "/a/"
                                                      << "0";
        QTest::newRow("unticked reopens a done call") << QVariant("") << QVariant(1) << "다시" << false << "/다시"
                                                      << "0";
        QTest::newRow("lines stored with CR LF")
            << QVariant("") << QVariant(0) << "첫 줄\n둘째 줄" << true << "/첫 줄\r\n둘째 줄"
            << "1";
        QTest::newRow("hostile text") << QVariant("'") << QVariant(0) << "it's \\' \"q\" %s %d ' OR '1'='1" << false
                                      << "'/it's \\' \"q\" %s %d ' OR '1'='1"
                                      << "0";
        QTest::newRow("NULL note keeps the entry") << QVariant() << QVariant() << "첫 메모" << true << "/첫 메모"
                                                   << "1";
    }
    void writesTheEntry()
    {
        QFETCH(QVariant, storedNote);
        QFETCH(QVariant, storedDone);
        QFETCH(QString, note);
        QFETCH(bool, tick);
        QFETCH(QString, expectedNote);
        QFETCH(QString, expectedDone);
        const qint64 id = addCall({.done = storedDone, .note = storedNote});
        MainWindow w;
        w.show();
        w.rbViewAll->click();
        enter(w, {.choice = 3, .note = note, .done = tick});
        QCOMPARE(::storedNote(id), expectedNote);
        QCOMPARE(stored(id, "done"), expectedDone);
        QCOMPARE(stored(id, "result2"), QStringLiteral("3"));
        // The note shows a line for each entry and each line typed.
        QCOMPARE(w.detail("note"), QString(expectedNote).replace(u'/', QStringLiteral("\r\n")));
    }

    void doneButtonSetsOneWhateverIsStored()
    {
        const qint64 id = addCall({.done = QVariant()});
        MainWindow w;
        w.show();
        w.rbViewAll->click();
        QVERIFY(w.bnDone->isEnabled());
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=7 WHERE Id=%1").arg(id));
        const qint64 before = selectCount();
        w.bnDone->click();
        // The calls table's engine (read at the window's first write), the
        // call's row, locked, and the list read again.
        QCOMPARE(selectCount() - before, 3);
        QCOMPARE(stored(id, "done"), QStringLiteral("1"));
        QVERIFY(!w.bnDone->isEnabled());
    }

    void endingWithoutOkWritesNothing_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("cancel") << int(Ending::Cancel);
        QTest::newRow("close box") << int(Ending::CloseBox);
        QTest::newRow("escape, then cancel") << int(Ending::Escape);
    }
    void endingWithoutOkWritesNothing()
    {
        QFETCH(int, ending);
        const qint64 id = addCall({.note = QStringLiteral("/원래")});
        MainWindow w;
        w.show();
        const qint64 before = selectCount();
        enter(w, {.choice = 1, .note = QStringLiteral("버릴 메모"), .done = true, .ending = Ending(ending)});
        QCOMPARE(selectCount() - before, 0);
        QCOMPARE(storedNote(id), QStringLiteral("/원래"));
        QCOMPARE(stored(id, "done"), QStringLiteral("0"));
        // The next showing starts empty.
        const Seen next = enter(w, {.choice = 0, .ending = Ending::Cancel});
        QCOMPARE(next.note, QString());
        QCOMPARE(next.choice, 0);
        QVERIFY(!next.okEnabled);
    }

    void resultChoices()
    {
        exec(counsellingDb(), QStringLiteral("DELETE FROM result2"));
        exec(counsellingDb(), QStringLiteral("INSERT INTO result2(Id,item) VALUES(1,'첫째'),(7,'없는 버튼'),(2,'둘째'),"
                                             "(1,'나중 첫째')"));
        const qint64 id = addCall({});
        MainWindow w;
        w.show();
        const ResultDialog d = w.dialog();
        QCOMPARE(d.bn1->text(), QStringLiteral("나중 첫째"));
        QCOMPARE(d.bn2->text(), QStringLiteral("둘째"));
        QCOMPARE(d.bn3->text(), QStringLiteral("-"));
        QCOMPARE(d.bn4->text(), QStringLiteral("-"));
        // An unlabelled button can still be chosen, and its index is written.
        enter(w, {.choice = 4, .note = QStringLiteral("x")});
        QCOMPARE(stored(id, "result2"), QStringLiteral("4"));
    }

    void failedChoiceLoad()
    {
        ServerChange away = tableAway(QStringLiteral("result2"));
        MainWindow w;
        ModalDriver driver;
        w.show();
        away.undo();
        QCOMPARE(driver.texts(), QStringList{"서버접속에러"});
        QCOMPARE(w.dialog().bn1->text(), QStringLiteral("-"));
        QVERIFY(!w.Timer1->isActive());
        QCOMPARE(w.lbCallTime->text(), QStringLiteral("-"));
        QCOMPARE(w.lbCount->text(), QStringLiteral("-"));
        QVERIFY(!w.bnWriteResult->isEnabled());
        QVERIFY(!w.bnDone->isEnabled());
        QVERIFY(!w.list().isOpen());
    }

    void writeGoesToTheCallTheDialogOpenedFor()
    {
        const qint64 first = addCall({});
        const qint64 chosen = addCall({});
        const qint64 third = addCall({});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        w.G21->selectRow(1);
        enter(w, {.choice = 1, .note = QStringLiteral("이 통화에"), .meanwhile = [&](ResultDialog&) {
                      // Meanwhile the call is finished elsewhere and a minute passes:
                      // it leaves the unfinished list and the first row becomes current.
                      exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(chosen));
                      for (int tick = 0; tick < 60; ++tick)
                          w.fmMain->Timer1Timer();
                      QCOMPARE(w.list().integer(u"Id"), first);
                  }});
        QCOMPARE(storedNote(chosen), QStringLiteral("/이 통화에"));
        QCOMPARE(storedNote(first), QString());
        QCOMPARE(storedNote(third), QString());
    }

    void deletedCallIsReportedNotSaved()
    {
        const qint64 id = addCall({});
        const qint64 next = addCall({});
        MainWindow w;
        w.show();
        ModalDriver driver;
        enter(w,
              {.choice = 1,
               .note = QStringLiteral("메모\n둘째 줄"),
               .meanwhile =
                   [&](ResultDialog&) {
                       exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(id));
                   }},
              driver);
        // Shown whole, written down where it outlives the clipboard, handed
        // over on the clipboard, and not kept for ever.
        const QString recovered = QDir(w.context.CurDir).filePath(QStringLiteral("tst_resultwrites.recovered.txt"));
        QCOMPARE(driver.texts(), QStringList{goneText(id, recovered, QStringLiteral("메모\r\n둘째 줄"))});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("메모\r\n둘째 줄"));
        QCOMPARE(w.lbCount->text(), QStringLiteral("1/1"));
        QVERIFY(!QFile::exists(keptFile(w)));
        // A second one is added to the same file, the first one stays.
        enter(w,
              {.choice = 2,
               .note = QStringLiteral("다음 메모"),
               .meanwhile =
                   [&](ResultDialog&) {
                       exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(next));
                   }},
              driver);
        QCOMPARE(driver.texts().last(), goneText(next, recovered, QStringLiteral("다음 메모")));
        const QString text = QString::fromUtf8(readFile(recovered));
        QVERIFY2(text.contains(QStringLiteral("상담자료 %1, 상담결과 1\r\n메모\r\n둘째 줄").arg(id))
                     && text.contains(QStringLiteral("상담자료 %1, 상담결과 2\r\n다음 메모").arg(next)),
                 qPrintable(text));
    }

    static QString goneText(qint64 id, const QString& file, const QString& note)
    {
        return QStringLiteral(
                   "상담자료[%1]를 찾을 수 없어 보관된 상담결과를 저장할 수 없습니다. 아래 내용을 다음 파일에 "
                   "옮겨 두었으며, 확인을 누르면 클립보드에도 복사됩니다.\n%2\n\n%3")
            .arg(QString::number(id), file, note);
    }

    void keptResultWhoseCallAListOfAllRecordsLacks()
    {
        addCall({});
        const qint64 id = addCall({});
        Folder folder;
        {
            MainWindow w;
            folder = w.folder;
            w.show();
            w.G21->selectRow(1);
            ModalDriver driver;
            enterWhileServerIsDown(w, {.choice = 3, .note = QStringLiteral("사라진 통화의 메모")}, driver);
        }
        exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(id));
        MainWindow again(kCounsellingHost, QStringLiteral("C01"), folder);
        ModalDriver driver;
        again.show();
        again.rbViewAll->click();
        QTRY_COMPARE(driver.texts().size(), 2);
        QCOMPARE(driver.texts().last(),
                 goneText(id, QDir(again.context.CurDir).filePath(QStringLiteral("tst_resultwrites.recovered.txt")),
                          QStringLiteral("사라진 통화의 메모")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("사라진 통화의 메모"));
        QVERIFY(!QFile::exists(keptFile(again)));
        // Said once: the next list of all records has nothing more to say.
        again.bnRefresh->click();
        QTest::qWait(50);
        QCOMPARE(driver.texts().size(), 2);
    }

    void damagedKeptFileIsMovedAsideAndSaidSo()
    {
        addCall({});
        auto folder = std::make_shared<QTemporaryDir>();
        writeFile(QDir(folder->path()).filePath(keptFileNameFor(QCoreApplication::applicationFilePath())),
                  "not the program's");
        MainWindow w(kCounsellingHost, QStringLiteral("C01"), folder);
        ModalDriver driver;
        w.show();
        QCOMPARE(driver.texts().size(), 1);
        QVERIFY2(
            driver.texts().first().startsWith(QStringLiteral("보관된 상담결과 파일을 읽을 수 없어 다음 위치로 옮겨 "
                                                             "두었습니다. 관리자에게 알려 주십시오.\n")),
            qPrintable(driver.texts().first()));
        const QString aside = driver.texts().first().section(u'\n', 1);
        QCOMPARE(readFile(aside), QByteArray("not the program's"));
        // The window works on as ever.
        QCOMPARE(w.lbCount->text(), QStringLiteral("1/1"));
    }

    void keptResultOfACallThatLeftTheList()
    {
        const qint64 first = addCall({});
        const qint64 id = addCall({});
        MainWindow w;
        w.show();
        w.G21->selectRow(1);
        ModalDriver driver;
        enterWhileServerIsDown(w, {.choice = 2, .note = QStringLiteral("남은 메모")}, driver);
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(id));
        // The click re-reads the list, finds the call gone from it, and says so:
        // no dialog for the call that is current now.
        bool dialogShown = false;
        driver.onModal = [&](QWidget* modal) { dialogShown = dialogShown || qobject_cast<TfmEditResult*>(modal); };
        w.bnWriteResult->click();
        QVERIFY(!dialogShown);
        QCOMPARE(
            driver.texts().last(),
            QStringLiteral("상담자료[%1]가 현재 목록에 없습니다. 보관된 입력 내용은 그대로 남아 있습니다.").arg(id));
        QCOMPARE(w.list().integer(u"Id"), first);
        // Still kept: the same call listed again offers it.
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=0 WHERE Id=%1").arg(id));
        w.bnRefresh->click();
        w.G21->selectRow(1);
        const Seen seen = enter(w, {.choice = 0, .ending = Ending::Cancel}, driver);
        QCOMPARE(seen.note, QStringLiteral("남은 메모"));
    }

    void noteAfterALostConnectionIsEscapedByTheLiveSession()
    {
        // A server that takes backslashes literally: escaping must follow it.
        const QString mode = scalar(counsellingDb(), QStringLiteral("SELECT @@GLOBAL.sql_mode"));
        const ServerChange literalBackslashes =
            counsellingRestartedWith({QStringLiteral("--sql-mode=") + mode + QStringLiteral(",NO_BACKSLASH_ESCAPES")});
        QVERIFY(scalar(counsellingDb(), QStringLiteral("SELECT @@GLOBAL.sql_mode")).contains(u"NO_BACKSLASH_ESCAPES"));
        const qint64 id = addCall({.note = QStringLiteral("/앞")});
        const qint64 other = addCall({.note = QStringLiteral("/다른 통화")});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        // The program's session is ended from outside; its next statement
        // finds the connection lost.
        const auto killSession = [] {
            exec(counsellingDb(),
                 QStringLiteral("KILL %1").arg(scalar(
                     counsellingDb(),
                     QStringLiteral(
                         "SELECT ID FROM information_schema.PROCESSLIST WHERE USER='tarnwell' AND ID<>CONNECTION_ID() "
                         "AND DB='veltdata'"))));
        };
        killSession();
        ModalDriver driver;
        // 다시보기 reads the list again on a new session: no box.
        w.bnRefresh->click();
        QCOMPARE(driver.messages().size(), 0);
        QCOMPARE(w.list().recordCount(), 2);
        // 결과입력 reads it before the dialog, again on a new session, and
        // the note is escaped by that one.
        killSession();
        const QString hostile = QStringLiteral("\\'),done=1,result2=4 #");
        enter(w, {.choice = 1, .note = hostile}, driver);
        QCOMPARE(driver.messages().size(), 0);
        QCOMPARE(storedNote(id), QStringLiteral("/앞/") + hostile);
        QCOMPARE(stored(id, "result2"), QStringLiteral("1"));
        QCOMPARE(storedNote(other), QStringLiteral("/다른 통화"));
        QCOMPARE(stored(other, "done"), QStringLiteral("0"));
        QCOMPARE(stored(other, "result2"), QStringLiteral("<NULL>"));
    }

    void countdownGoesOnUnderTheDialog()
    {
        addCall({});
        MainWindow w;
        w.show();
        QTRY_VERIFY(w.lbCallTime->text() != u"-"); // the first tick
        QString before;
        QString after;
        enter(w, {.choice = 0, .ending = Ending::Cancel, .meanwhile = [&](ResultDialog&) {
                      before = w.lbCallTime->text();
                      QTest::qWait(2500); // the real timer, not ticks by hand
                      after = w.lbCallTime->text();
                  }});
        QVERIFY2(after.toInt() <= before.toInt() - 2, qPrintable(before + QStringLiteral(" -> ") + after));
    }

    static QString keptFile(const MainWindow& w)
    {
        return QDir(w.context.CurDir).filePath(keptFileNameFor(QCoreApplication::applicationFilePath()));
    }

    // The entry confirmed while the counselling server is stopped; it is back afterwards.
    static void enterWhileServerIsDown(MainWindow& w, const Entry& entry, ModalDriver& driver)
    {
        w.Timer1->stop();
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        enter(w, entry, driver);
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"));
    }

    void refusedWriteIsShownAfterTheRereadForBothButtons()
    {
        const qint64 id = addCall({});
        MainWindow w;
        w.show();
        const ServerChange refusing = refuseUpdatesOf(id);
        // A new call arrives meanwhile: the list shows it only once it was read again.
        addCall({});
        ModalDriver driver;
        QList<int> countsAtMessage;
        driver.onMessage = [&](const ModalDriver::Message&) { countsAtMessage << w.list().recordCount(); };

        enter(w, {.choice = 1, .note = QStringLiteral("거부될 메모")}, driver);
        w.bnDone->click();

        QCOMPARE(driver.texts(), (QStringList{kResultNotSaved + "갱신 거부", kDoneNotSaved + "갱신 거부"}));
        QCOMPARE(countsAtMessage, (QList<int>{2, 2}));
        QCOMPARE(driver.messages().first().icon, QMessageBox::Critical); // the standard error box
        QCOMPARE(stored(id, "done"), QStringLiteral("0"));
        // The refused note waits for its call.
        const Seen seen = enter(w, {.choice = 0, .ending = Ending::Cancel}, driver);
        QCOMPARE(seen.note, QStringLiteral("거부될 메모"));
        QCOMPARE(seen.choice, 1);
    }

    void savedWriteWhoseRereadFailsSaysSoForBothButtons()
    {
        const qint64 id = addCall({.note = QStringLiteral("/전")});
        addCall({});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        // Each write adds a second row for the counsellor's code: the list
        // statement's lookup then finds two, and the server refuses it.
        exec(counsellingDb(), QStringLiteral("CREATE TRIGGER second_counsellor AFTER UPDATE ON admit FOR EACH ROW "
                                             "INSERT INTO user2(ucode,name,phone) VALUES(NEW.uCode,'또','0')"));
        const ServerChange trigger([] { exec(counsellingDb(), QStringLiteral("DROP TRIGGER second_counsellor")); });
        ModalDriver driver;
        enter(w, {.choice = 2, .note = QStringLiteral("저장될 메모")}, driver);
        w.bnDone->click();
        QCOMPARE(driver.messages().size(), 2);
        const QString reason = QStringLiteral("\n\nSubquery returns more than 1 row");
        QCOMPARE(driver.texts(),
                 (QStringList{QStringLiteral("상담결과는 저장되었습니다. 목록을 다시 읽지 못했습니다.") + reason,
                              QStringLiteral("완료처리는 되었습니다. 목록을 다시 읽지 못했습니다.") + reason}));
        QCOMPARE(storedNote(id), QStringLiteral("/전/저장될 메모"));
        QCOMPARE(stored(id, "done"), QStringLiteral("1"));
        // Nothing waits to be sent again.
        QVERIFY(!QFile::exists(keptFile(w)));
    }

    void failedRereadIsTheErrorShown()
    {
        addCall({});
        MainWindow w;
        w.show();
        w.Timer1->stop();
        ModalDriver driver;
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        w.bnDone->click();
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"));
        QCOMPARE(driver.messages().size(), 1);
        // The mark could not even read the call's row, so nothing was sent
        // that could land, and the re-read could not connect again: it says both.
        QVERIFY2(driver.texts().first().startsWith(QStringLiteral("완료처리를 하지 못했습니다.\n\n")),
                 qPrintable(driver.texts().first()));
        QVERIFY2(driver.texts().first().contains(QStringLiteral("Can't connect")), qPrintable(driver.texts().first()));
    }

    void doneOnAVanishedCallIsReported()
    {
        const qint64 id = addCall({});
        MainWindow w;
        w.show();
        exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(id));
        ModalDriver driver;
        w.bnDone->click();
        QCOMPARE(driver.texts(),
                 QStringList{QStringLiteral("상담자료[%1]를 찾을 수 없어 저장하지 못했습니다.").arg(id)});
        QCOMPARE(w.list().recordCount(), 0);
    }

    void closeRequestEndsTheProgramKeepingTheTypedNote()
    {
        const qint64 id = addCall({});
        Folder folder;
        {
            MainWindow w;
            folder = w.folder;
            w.show();
            QElapsedTimer closing;
            enter(w, {.choice = 2,
                      .note = QStringLiteral("닫기 전에 쓴 메모"),
                      .ending = Ending::StayOpen,
                      .meanwhile = [&](ResultDialog& d) {
                          closing.start();
                          w.fmMain->WndUserMsg(closerequest::kMessage, closerequest::kCloseParam);
                          // The dialog is ended from its own loop, as a box would be.
                          QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 10000);
                      }});
            QTRY_VERIFY_WITH_TIMEOUT(!w.fmMain->isVisible(), 10000);
            QVERIFY(closing.elapsed() < 2000);
            QCOMPARE(storedNote(id), QString()); // never sent without OK
        }
        // The next start says what waits and offers it for its call.
        MainWindow again(kCounsellingHost, QStringLiteral("C01"), folder);
        ModalDriver driver;
        again.show();
        QCOMPARE(driver.texts(), QStringList{"저장하지 못한 상담결과가 1건 보관되어 있습니다. 해당 상담자료에서 "
                                             "[결과입력]을 누르면 입력하신 내용이 다시 나타납니다."});
        const Seen seen = enter(again, {.choice = 0, .note = QString()}, driver);
        QCOMPARE(seen.note, QStringLiteral("닫기 전에 쓴 메모"));
        QCOMPARE(seen.choice, 2);
        QCOMPARE(storedNote(id), QStringLiteral("/닫기 전에 쓴 메모"));
        QVERIFY(!QFile::exists(keptFile(again)));
    }

    void closeRequestDismissesAnOpenBox()
    {
        addCall({});
        MainWindow w;
        w.show();
        const ServerChange away = tableAway(QStringLiteral("admit"));
        QElapsedTimer closing;
        bool boxOpen = false;
        // The box is left open, as one left up overnight.
        QTimer::singleShot(300, w.fmMain.get(), [&] {
            boxOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            closing.start();
            w.fmMain->WndUserMsg(closerequest::kMessage, closerequest::kCloseParam);
        });
        w.bnRefresh->click(); // fails: the standard error box
        QTRY_VERIFY_WITH_TIMEOUT(!w.fmMain->isVisible(), 10000);
        QVERIFY(boxOpen);
        QVERIFY(closing.elapsed() < 2000);
    }

    void failedWriteKeepsTheNoteForItsCall()
    {
        const qint64 id = addCall({});
        const qint64 other = addCall({});
        MainWindow w;
        w.show();
        ModalDriver driver;
        enterWhileServerIsDown(w, {.choice = 3, .note = QStringLiteral("꼭 남길 메모\n둘째 줄")}, driver);
        QCOMPARE(driver.messages().size(), 1); // the re-read's failure, after the write's
        QCOMPARE(storedNote(id), QString());

        // Another call: an empty dialog, as always.
        w.bnRefresh->click();
        w.G21->selectRow(1);
        QCOMPARE(w.list().integer(u"Id"), other);
        Seen seen = enter(w, {.choice = 0, .ending = Ending::Cancel}, driver);
        QCOMPARE(seen.note, QString());
        QVERIFY(!seen.okEnabled);

        // The same call: the note and choice come back, ready to confirm.
        w.G21->selectRow(0);
        seen = enter(w, {.choice = 0, .note = QString()}, driver);
        QCOMPARE(seen.note, QStringLiteral("꼭 남길 메모\n둘째 줄"));
        QCOMPARE(seen.choice, 3);
        QVERIFY(seen.okEnabled);
        QCOMPARE(storedNote(id), QStringLiteral("/꼭 남길 메모\r\n둘째 줄"));
        QCOMPARE(stored(id, "result2"), QStringLiteral("3"));
        // Written once: it does not come back again.
        seen = enter(w, {.choice = 0, .ending = Ending::Cancel}, driver);
        QCOMPARE(seen.note, QString());
        QCOMPARE(driver.messages().size(), 1);
    }

    void keptNoteThatLandedIsNotOfferedAgain()
    {
        const qint64 id = addCall({});
        MainWindow w;
        w.show();
        ModalDriver driver;
        keepSentEntry(w, id, {.note = QStringLiteral("도착한 메모"), .choice = 1}, QString());
        // Its statement landed after all; the list on screen still shows the
        // call without it.
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note='/도착한 메모',result2=1 WHERE Id=%1").arg(id));
        QCOMPARE(w.list().text(u"note"), QString());
        // The press the box asked for says it was saved, and opens no empty dialog.
        bool dialogShown = false;
        driver.onModal = [&](QWidget* modal) { dialogShown = dialogShown || qobject_cast<TfmEditResult*>(modal); };
        w.bnWriteResult->click();
        QVERIFY(!dialogShown);
        QCOMPARE(driver.texts().last(), QStringLiteral("보관해 둔 상담결과는 이미 저장되어 있습니다.\n\n도착한 메모"));
        QCOMPARE(storedNote(id), QStringLiteral("/도착한 메모"));
        // The next press is a new entry.
        driver.onModal = {};
        const Seen seen = enter(w, {.choice = 0, .ending = Ending::Cancel}, driver);
        QCOMPARE(seen.note, QString());
    }

    // A write the server refused is known not to have landed: at the next
    // press it is offered plainly, whatever another writer did since.
    void aRefusedKeptNoteIsOfferedWithoutAWarning()
    {
        const qint64 id = addCall({});
        MainWindow w;
        w.show();
        ModalDriver driver;
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            enter(w, {.choice = 1, .note = QStringLiteral("거절된 메모")}, driver);
        }
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note='/남의 메모' WHERE Id=%1").arg(id));
        const qsizetype boxesBefore = driver.texts().size();
        const Seen seen = enter(w, {.choice = 0, .note = QString()}, driver);
        QCOMPARE(seen.note, QStringLiteral("거절된 메모"));
        QCOMPARE(driver.texts().mid(boxesBefore), QStringList());
        QCOMPARE(storedNote(id), QStringLiteral("/남의 메모/거절된 메모"));
    }

    // Sent before, and the note changed by another writer since: the row
    // cannot tell whether it landed, so the box before the dialog asks the
    // counsellor to look at the note; confirming sends it.
    void keptNoteThatMayHaveLandedIsOfferedWithAWarning()
    {
        const qint64 id = addCall({});
        MainWindow w;
        w.show();
        ModalDriver driver;
        keepSentEntry(w, id, {.note = QStringLiteral("남길 메모"), .choice = 1}, QString());
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note='/남의 메모' WHERE Id=%1").arg(id));
        const qsizetype boxesBefore = driver.texts().size();
        const Seen seen = enter(w, {.choice = 0, .note = QString()}, driver);
        QCOMPARE(seen.note, QStringLiteral("남길 메모"));
        QCOMPARE(driver.texts().mid(boxesBefore),
                 QStringList{maybeSavedOfferText({.note = QStringLiteral("남길 메모"), .choice = 1})});
        QCOMPARE(storedNote(id), QStringLiteral("/남의 메모/남길 메모"));
    }

    void cancellingDropsTheKeptNote()
    {
        addCall({});
        MainWindow w;
        w.show();
        ModalDriver driver;
        enterWhileServerIsDown(w, {.choice = 4, .note = QStringLiteral("취소할 메모")}, driver);
        w.bnRefresh->click();
        Seen seen = enter(w, {.choice = 0, .ending = Ending::Cancel}, driver);
        QCOMPARE(seen.note, QStringLiteral("취소할 메모"));
        seen = enter(w, {.choice = 0, .ending = Ending::Cancel}, driver);
        QCOMPARE(seen.note, QString());
    }
};

QTEST_MAIN(tst_resultwrites)
#include "tst_resultwrites.moc"
