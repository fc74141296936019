// The write policy without a window: write, re-read, report truly; entries
// kept after a write that did not land and offered again for their call
// only; a lost answer decided from the list, never written twice.
#include "core/calls/CallListQuery.h"
#include "core/calls/CallUpdates.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"
#include "support/Files.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using Landed = WriteNotConfirmed::Landed;

qint64 addCall(const QString& note = QString())
{
    Connection& db = counsellingDb();
    return insert(db, QStringLiteral("INSERT INTO admit(uCode,done,note) VALUES('C01',0,'%1')").arg(db.escape(note)));
}

QTemporaryDir folder;

QString keptPath()
{
    return folder.filePath(QStringLiteral("OrvaneViewer.kept"));
}

// The main window's connection (to `host`: the server, or a relay in front
// of it) and list, unfinished calls only, and its kept results as a program
// run of counsellor C01 in `folder` has them.
struct Window {
    explicit Window(const QString& counsellor = QStringLiteral("C01"), const QString& workingFolder = folder.path(),
                    const QString& host = kCounsellingHost)
        : kept(workingFolder, folder.filePath(QStringLiteral("state")), QStringLiteral("OrvaneViewer.kept"),
               kCounsellingHost, counsellor),
          updates(C1, Q1, kept, counsellor)
    {
        C1.connect(ConnectionProfile::counselling(host));
        Q1.open(statements::list(C1, counsellor, true));
        kept.load();
    }
    Connection C1;
    CallListQuery Q1{C1};
    KeptResults kept;
    CallUpdates updates;
};

// What a write came to: written, gone, or not confirmed and how.
struct Told {
    std::optional<CallUpdates::Outcome> outcome;
    std::optional<Landed> landed;
    QString text;
};

Told tell(const std::function<CallUpdates::Outcome()>& write)
{
    try {
        return {write(), std::nullopt, {}};
    } catch (const WriteNotConfirmed& error) {
        return {std::nullopt, error.landed(), error.text()};
    }
}

int occurrences(const QString& note, const QString& entry)
{
    return int(note.count(u'/' + entry));
}

// Another session holds the call's row, from before this returns, for `time`.
std::thread holdRow(qint64 id, std::chrono::milliseconds time)
{
    std::promise<void> held;
    std::future<void> heldNow = held.get_future();
    std::thread holder([id, time, held = std::move(held)]() mutable {
        Connection other;
        other.connect(ConnectionProfile::counselling(kCounsellingHost));
        other.execute(QStringLiteral("START TRANSACTION"));
        other.execute(QStringLiteral("UPDATE admit SET infor1='잠금' WHERE Id=%1").arg(id));
        held.set_value();
        std::this_thread::sleep_for(time);
        other.execute(QStringLiteral("ROLLBACK"));
    });
    heldNow.wait();
    return holder;
}

// Whether `count` result updates wait on the server, within 10 s.
bool waitingUpdates(int count)
{
    for (int wait = 0; wait < 100; ++wait) {
        if (scalar(counsellingDb(), QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                   "WHERE INFO LIKE 'UPDATE admit SET result2%'"))
                .toInt()
            == count)
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class tst_callupdates : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        clearCounselling();
        QFile::remove(keptPath());
    }

    void writtenEntryIsReReadAndNotKept()
    {
        const qint64 id = addCall(QStringLiteral("/앞"));
        Window w;
        QSignalSpy changes(&w.Q1, &CallListQuery::currentChanged);
        QCOMPARE(w.updates.writeResult(id, {.note = QStringLiteral("뒤"), .choice = 3, .done = true}),
                 CallUpdates::Outcome::Written);
        QCOMPARE(stored(id, "note"), QStringLiteral("/앞/뒤"));
        QCOMPARE(stored(id, "result2"), QStringLiteral("3"));
        // Done now, so the re-read list of unfinished calls no longer holds it.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(w.Q1.recordCount(), 0);
        QVERIFY(!w.kept.find(id));
    }

    void refusedWriteIsThrownAfterTheReReadAndKept()
    {
        const qint64 id = addCall();
        Window w;
        const ServerChange refusing = refuseUpdatesOf(id);
        const qint64 other = addCall(); // arrives meanwhile: only a re-read shows it
        const Told told =
            tell([&] { return w.updates.writeResult(id, {.note = QStringLiteral("남길 메모"), .choice = 2}); });
        QCOMPARE(told.landed, Landed::No);
        QCOMPARE(told.text, QStringLiteral("갱신 거부"));
        QCOMPARE(w.Q1.recordCount(), 2);
        QVERIFY(w.kept.find(id));
        // The done mark is refused the same way, and keeps nothing of its own.
        QCOMPARE(tell([&] { return w.updates.markDone(id); }).landed, Landed::No);
        QCOMPARE(stored(id, "done"), QStringLiteral("0"));

        // Offered again for its call, not for another.
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(recalled.callStillCurrent);
        QVERIFY(recalled.kept);
        QCOMPARE(recalled.kept->entry.note, QStringLiteral("남길 메모"));
        QCOMPARE(recalled.kept->entry.choice, 2);
        QVERIFY(!w.updates.recall(other).kept);
        w.updates.cancel(id, *recalled.kept);
        QVERIFY(!w.kept.find(id));
    }

    void keptEntryThatLandedIsDropped()
    {
        const qint64 id = addCall();
        Window w;
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            QCOMPARE(
                tell([&] { return w.updates.writeResult(id, {.note = QStringLiteral("도착"), .choice = 1}); }).landed,
                Landed::No);
        }
        // As if the write had landed before the connection went, and another
        // writer appended after it.
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note='/도착/남의 메모' WHERE Id=%1").arg(id));
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(recalled.callStillCurrent);
        QVERIFY(!recalled.kept);
        QVERIFY(!w.kept.find(id));
    }

    void keptEntryOfACallThatLeftTheList()
    {
        const qint64 first = addCall();
        const qint64 id = addCall();
        Window w;
        w.Q1.setRecNo(2);
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            (void)tell([&] { return w.updates.writeResult(id, {.note = QStringLiteral("x"), .choice = 1}); });
        }
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(id));
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(!recalled.callStillCurrent);
        QCOMPARE(w.Q1.integer(u"Id"), first);
        QVERIFY(w.kept.find(id)); // never thrown away silently
    }

    void anEarlierEntryWithTheSameWordsIsNotThisOne()
    {
        const qint64 id = addCall(QStringLiteral("/부재중"));
        Window w;
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            (void)tell([&] { return w.updates.writeResult(id, {.note = QStringLiteral("부재중"), .choice = 4}); });
        }
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(recalled.kept);
        QCOMPARE(recalled.kept->entry.note, QStringLiteral("부재중"));
    }

    void keptResultsOutliveTheProgramAndShareTheFile()
    {
        const qint64 mine = addCall();
        const qint64 theirs = insert(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,done) VALUES('C02',0)"));
        {
            Window other(QStringLiteral("C02"));
            const ServerChange refusing = refuseUpdatesOf(theirs);
            (void)tell(
                [&] { return other.updates.writeResult(theirs, {.note = QStringLiteral("남의 것"), .choice = 1}); });
        }
        {
            Window w;
            QVERIFY(w.kept.ids().isEmpty()); // another counsellor's entries are not this program's
            const ServerChange refusing = refuseUpdatesOf(mine);
            (void)tell([&] {
                return w.updates.writeResult(mine, {.note = QStringLiteral("내 것"), .choice = 2, .done = true});
            });
            QCOMPARE(modeOf(keptPath()), 0600);
        }
        // The next start finds both, each for its own counsellor.
        Window again;
        const std::optional<KeptResult> kept = again.kept.find(mine);
        QVERIFY(kept);
        QCOMPARE(kept->entry.note, QStringLiteral("내 것"));
        QCOMPARE(kept->entry.choice, 2);
        QVERIFY(kept->entry.done);
        QCOMPARE(again.updates.writeResult(mine, kept->entry, kept), CallUpdates::Outcome::Written);
        QVERIFY(QFile::exists(keptPath())); // the other counsellor's entry is still there
        Window other(QStringLiteral("C02"));
        const std::optional<KeptResult> theirsKept = other.kept.find(theirs);
        QVERIFY(theirsKept);
        other.updates.cancel(theirs, *theirsKept);
        QVERIFY(!QFile::exists(keptPath())); // gone with its last entry
    }

    void writesLandOnAServerWithoutAutoCommit()
    {
        const qint64 id = addCall();
        ServerChange withoutAutoCommit = counsellingRestartedWith({QStringLiteral("--autocommit=0")});
        QCOMPARE(scalar(counsellingDb(), QStringLiteral("SELECT @@GLOBAL.autocommit")), QStringLiteral("0"));
        {
            Window w;
            QCOMPARE(w.updates.writeResult(id, {.note = QStringLiteral("커밋됨"), .choice = 1}),
                     CallUpdates::Outcome::Written);
            // Seen by another session while the program still runs.
            QCOMPARE(stored(id, "note"), QStringLiteral("/커밋됨"));
        }
        withoutAutoCommit.undo(); // a restart: only what was committed is there
        QCOMPARE(stored(id, "note"), QStringLiteral("/커밋됨"));
    }

    void laxServerRefusesAnOverlongNoteInsteadOfEmptyingIt()
    {
        // No strict mode, and a packet limit a long note history can reach.
        const ServerChange lax = counsellingRestartedWith(
            {QStringLiteral("--sql-mode=NO_BACKSLASH_ESCAPES"), QStringLiteral("--max-allowed-packet=1M")});
        const qint64 id = addCall();
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note=REPEAT('a',1000000) WHERE Id=%1").arg(id));
        Window w;
        // The session keeps the server's own flags and adds strict mode.
        const QStringList mode = scalar(w.C1, QStringLiteral("SELECT @@SESSION.sql_mode")).split(u',');
        QVERIFY2(mode.contains(u"STRICT_TRANS_TABLES") && mode.contains(u"NO_BACKSLASH_ESCAPES") && mode.size() == 2,
                 qPrintable(mode.join(u',')));
        const Told told =
            tell([&] { return w.updates.writeResult(id, {.note = QString(100'000, u'b'), .choice = 1}); });
        QCOMPARE(told.landed, Landed::No);
        QVERIFY2(told.text.contains(QStringLiteral("max_allowed_packet")), qPrintable(told.text));
        QCOMPARE(scalar(counsellingDb(), QStringLiteral("SELECT LENGTH(note) FROM admit WHERE Id=%1").arg(id)),
                 QStringLiteral("1000000"));
        QVERIFY(w.kept.find(id));
    }

    void conflictRolledBackIsSentOnceMore_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("lands");
        QTest::newRow("certification conflict once") << 1213 << 1 << true;
        QTest::newRow("lock wait time-out once") << 1205 << 1 << true;
        QTest::newRow("certification conflict twice") << 1213 << 2 << false;
    }
    void conflictRolledBackIsSentOnceMore()
    {
        QFETCH(int, code);
        QFETCH(int, failures);
        QFETCH(bool, lands);
        const qint64 id = addCall(QStringLiteral("/전"));
        // The counter is in a table no rollback touches, so each refusal counts.
        exec(counsellingDb(), QStringLiteral("CREATE TABLE refusals (n INT) ENGINE=MEMORY"));
        exec(counsellingDb(), QStringLiteral("INSERT INTO refusals VALUES (%1)").arg(failures));
        exec(counsellingDb(), QStringLiteral("CREATE TRIGGER refuse_as_conflict BEFORE UPDATE ON admit FOR EACH ROW "
                                             "IF (SELECT n FROM refusals) > 0 THEN UPDATE refusals SET n=n-1; "
                                             "SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO=%1, MESSAGE_TEXT='충돌'; END IF")
                                  .arg(code));
        const auto dropped = qScopeGuard([] {
            exec(counsellingDb(), QStringLiteral("DROP TRIGGER refuse_as_conflict"));
            exec(counsellingDb(), QStringLiteral("DROP TABLE refusals"));
        });
        Window w;
        const Told told =
            tell([&] { return w.updates.writeResult(id, {.note = QStringLiteral("한 번만"), .choice = 1}); });
        QCOMPARE(told.outcome.has_value(), lands);
        QCOMPARE(told.landed.has_value(), !lands);
        QCOMPARE(stored(id, "note"), lands ? QStringLiteral("/전/한 번만") : QStringLiteral("/전"));
        QCOMPARE(w.kept.find(id).has_value(), !lands);
    }

    void landedWriteWhoseRereadFailsIsToldSaved_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("cutConnection"); // else the list statement fails
        QTest::newRow("result, list statement fails") << false << false;
        QTest::newRow("done mark, list statement fails") << true << false;
        QTest::newRow("result, connection gone after the answer") << false << true;
        QTest::newRow("done mark, connection gone after the answer") << true << true;
    }
    void landedWriteWhoseRereadFailsIsToldSaved()
    {
        QFETCH(bool, done);
        QFETCH(bool, cutConnection);
        addCounsellor(QStringLiteral("C01"), QStringLiteral("김상담"), QStringLiteral("01012345678"));
        const qint64 id = addCall(QStringLiteral("/전"));
        addCall(); // still listed after the done mark, so the list's lookups run
        std::optional<ServerChange> trigger;
        if (!cutConnection) {
            // A second row for the counsellor's code: the list statement's
            // lookup then returns two rows and the server refuses it.
            exec(counsellingDb(), QStringLiteral("CREATE TRIGGER second_counsellor AFTER UPDATE ON admit FOR EACH ROW "
                                                 "INSERT INTO user2(ucode,name,phone) VALUES(NEW.uCode,'또','0')"));
            trigger.emplace([] { exec(counsellingDb(), QStringLiteral("DROP TRIGGER IF EXISTS second_counsellor")); });
        }
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        if (cutConnection)
            relay.arm(Relay::Cut::AfterAnswer);
        const Told told = tell([&] {
            return done ? w.updates.markDone(id)
                        : w.updates.writeResult(id, {.note = QStringLiteral("뒤"), .choice = 2});
        });
        QCOMPARE(told.landed, Landed::Yes);
        QVERIFY(!told.text.isEmpty());
        QCOMPARE(stored(id, done ? "done" : "note"), done ? QStringLiteral("1") : QStringLiteral("/전/뒤"));
        QVERIFY(!w.kept.find(id)); // nothing to send again
    }

    void lostAnswerIsDecidedFromTheList_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("otherWriter"); // another session appends to the note after the cut
        for (const bool done : {false, true}) {
            for (const auto& [cut, cutName] : {std::pair{Relay::Cut::AfterCommit, "answer lost after the commit"},
                                               std::pair{Relay::Cut::BeforeQuery, "statement lost on its way"}}) {
                for (const bool other : {false, true}) {
                    QTest::addRow("%s, %s%s", done ? "done mark" : "result", cutName,
                                  other ? ", another writer meanwhile" : "")
                        << done << int(cut) << other;
                }
            }
        }
    }
    void lostAnswerIsDecidedFromTheList()
    {
        QFETCH(bool, done);
        QFETCH(int, cut);
        QFETCH(bool, otherWriter);
        const bool committed = Relay::Cut(cut) == Relay::Cut::AfterCommit;
        Relay relay(kRelayHost, kCounsellingHost);
        int lost = 0;
        int doubled = 0;
        int toldWrongly = 0;
        for (int round = 0; round < 20; ++round) {
            const qint64 id = addCall(QStringLiteral("/전"));
            Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
            const QString note = QStringLiteral("메모 %1").arg(round);
            const auto write = [&](const std::optional<KeptResult>& offered) {
                return done ? w.updates.markDone(id) : w.updates.writeResult(id, {.note = note, .choice = 2}, offered);
            };
            relay.arm(Relay::Cut(cut));
            if (otherWriter)
                relay.onCut([id] {
                    Connection other;
                    other.connect(ConnectionProfile::counselling(kCounsellingHost));
                    other.execute(
                        QStringLiteral("UPDATE admit SET note=CONCAT(note,'/남의 메모') WHERE Id=%1").arg(id));
                });
            Told told = tell([&] { return write(std::nullopt); });
            QVERIFY(relay.cutDone());
            // Told saved exactly when the server committed it; else kept and
            // told so, and the counsellor's second press lands it.
            if (told.outcome != (committed ? std::optional(CallUpdates::Outcome::Written) : std::nullopt)
                || (!committed && told.landed != Landed::No))
                ++toldWrongly;
            if (!committed) {
                const std::optional<KeptResult> kept = w.kept.find(id);
                if (!done && !kept)
                    ++lost;
                if (tell([&] { return write(kept); }).outcome != CallUpdates::Outcome::Written)
                    ++toldWrongly;
            }
            const QString stored = test::stored(id, "note");
            if (done) {
                lost += test::stored(id, "done") != u"1";
            } else {
                lost += occurrences(stored, note) == 0;
                doubled += occurrences(stored, note) > 1;
            }
            if (otherWriter && occurrences(stored, QStringLiteral("남의 메모")) != 1)
                ++lost;
            if (w.kept.find(id))
                ++toldWrongly; // something left to send again
        }
        QCOMPARE(lost, 0);
        QCOMPARE(doubled, 0);
        QCOMPARE(toldWrongly, 0);
    }

    void twoCopiesOfferingOneKeptEntryWriteItOnce()
    {
        const qint64 id = addCall(QStringLiteral("/전"));
        Window first;
        Window second; // started in the same folder
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            (void)tell(
                [&] { return first.updates.writeResult(id, {.note = QStringLiteral("남긴 메모"), .choice = 3}); });
        }
        const CallUpdates::Recall offeredFirst = first.updates.recall(id);
        const CallUpdates::Recall offeredSecond = second.updates.recall(id);
        QVERIFY(offeredFirst.kept && offeredSecond.kept);
        // Both confirm what they were offered, the second while the first's
        // write still waits on a row lock another session holds.
        std::thread holder = holdRow(id, std::chrono::milliseconds(1500));
        std::future<Told> firstWrite = std::async(std::launch::async, [&] {
            return tell([&] { return first.updates.writeResult(id, offeredFirst.kept->entry, offeredFirst.kept); });
        });
        QVERIFY(waitingUpdates(1));
        const Told secondWrite =
            tell([&] { return second.updates.writeResult(id, offeredSecond.kept->entry, offeredSecond.kept); });
        holder.join();
        QCOMPARE(firstWrite.get().outcome, CallUpdates::Outcome::Written);
        QCOMPARE(secondWrite.outcome, CallUpdates::Outcome::Written);
        QCOMPARE(stored(id, "note"), QStringLiteral("/전/남긴 메모"));
        QVERIFY(!first.kept.find(id) && !second.kept.find(id));
    }

    void aStatementStillRunningWhenTheConnectionGoesNeverLandsLater()
    {
        const qint64 id = addCall(QStringLiteral("/전"));
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        // The update waits on a row lock when its connection goes; the
        // server would go on with it and commit once the lock is free.
        std::thread holder = holdRow(id, std::chrono::milliseconds(2000));
        relay.arm(Relay::Cut::WhileRunning);
        const ResultEntry entry{.note = QStringLiteral("한 번"), .choice = 1};
        const Told told = tell([&] { return w.updates.writeResult(id, entry); });
        QVERIFY(relay.cutDone());
        QCOMPARE(told.landed, Landed::No);
        // The counsellor presses again at once, the row still held.
        const std::optional<KeptResult> kept = w.kept.find(id);
        QVERIFY(kept);
        QCOMPARE(w.updates.writeResult(id, entry, kept), CallUpdates::Outcome::Written);
        holder.join();
        QCOMPARE(stored(id, "note"), QStringLiteral("/전/한 번"));
    }

    void aCallThatLeftTheListIsWrittenOnItsStoredNote()
    {
        // The call holds an earlier entry with the same words; under the
        // dialog it is finished elsewhere and the list's re-read drops it.
        const qint64 id = addCall(QStringLiteral("/부재중"));
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(id));
        w.Q1.refresh();
        QVERIFY(!w.Q1.lists(id));
        relay.arm(Relay::Cut::BeforeQuery);
        const Told told =
            tell([&] { return w.updates.writeResult(id, {.note = QStringLiteral("부재중"), .choice = 4}); });
        // The earlier entry is not taken for this one.
        QCOMPARE(told.landed, Landed::No);
        const std::optional<KeptResult> kept = w.kept.find(id);
        QVERIFY(kept);
        QCOMPARE(kept->noteBefore, QStringLiteral("/부재중"));
    }

    void aStaleOfferCancelledLeavesTheNewerEntry()
    {
        const qint64 id = addCall();
        Window first;
        Window second;
        const ServerChange refusing = refuseUpdatesOf(id);
        (void)tell([&] { return first.updates.writeResult(id, {.note = QStringLiteral("처음"), .choice = 1}); });
        const CallUpdates::Recall stale = first.updates.recall(id);
        QVERIFY(stale.kept);
        // The other copy writes a newer entry, which is kept in its place.
        (void)tell([&] { return second.updates.writeResult(id, {.note = QStringLiteral("고친 것"), .choice = 2}); });
        first.updates.cancel(id, *stale.kept);
        const std::optional<KeptResult> left = second.kept.find(id);
        QVERIFY(left);
        QCOMPARE(left->entry.note, QStringLiteral("고친 것"));
    }

    void keptResultSurvivesAKilledProgram()
    {
        const qint64 id = addCall();
        const ServerChange refusing = refuseUpdatesOf(id);
        // A program run of its own: a failed write, then killed before it can
        // do anything more.
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--failed-write-then-wait"), folder.path(), QString::number(id)});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForReadyRead(30000));
        QCOMPARE(program.readLine().trimmed(), QByteArray("failed"));
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);

        Window again;
        const CallUpdates::Recall recalled = again.updates.recall(id);
        QVERIFY(recalled.kept);
        QCOMPARE(recalled.kept->entry.note, QStringLiteral("죽기 직전 메모"));
        QCOMPARE(recalled.kept->entry.choice, 3);
    }

    void updateOfAVanishedCall()
    {
        const qint64 id = addCall();
        Window w;
        exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(id));
        QCOMPARE(w.updates.markDone(id), CallUpdates::Outcome::CallGone);
        QCOMPARE(w.updates.writeResult(id, {.note = QStringLiteral("메모"), .choice = 1}),
                 CallUpdates::Outcome::CallGone);
        QCOMPARE(w.Q1.recordCount(), 0);
        QVERIFY(w.kept.find(id));
    }
};

// The program run that keptResultSurvivesAKilledProgram kills: a write of
// call ID refused by the server, then nothing until it is killed.
int failedWriteThenWait(const QString& workingFolder, qint64 id)
{
    Window w(QStringLiteral("C01"), workingFolder);
    const Told told =
        tell([&] { return w.updates.writeResult(id, {.note = QStringLiteral("죽기 직전 메모"), .choice = 3}); });
    std::puts(told.landed == Landed::No ? "failed" : "written");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--failed-write-then-wait") == 0)
        return failedWriteThenWait(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    tst_callupdates test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_callupdates.moc"
