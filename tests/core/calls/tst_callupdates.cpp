// The write policy without a window: write, re-read, report; entries kept
// after a failed write and offered again for their call only.
#include "core/calls/CallListQuery.h"
#include "core/calls/CallUpdates.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"
#include "support/Files.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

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

// The main window's connection and list, unfinished calls only, and its
// kept results as a program run of counsellor C01 has them.
struct Window {
    explicit Window(const QString& counsellor = QStringLiteral("C01"), const QString& kept = keptPath())
        : updates(C1, Q1, kept, kCounsellingHost, counsellor)
    {
        C1.connect(ConnectionProfile::counselling(kCounsellingHost));
        Q1.open(statements::list(C1, counsellor, true));
        updates.kept().load();
    }
    Connection C1;
    CallListQuery Q1{C1};
    CallUpdates updates;
};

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
        QVERIFY(!w.updates.kept().contains(id));
    }

    void refusedWriteIsThrownAfterTheReReadAndKept()
    {
        const qint64 id = addCall();
        Window w;
        const auto refusing = refuseUpdatesOf(id);
        addCall(); // arrives meanwhile: only a re-read shows it
        try {
            (void)w.updates.writeResult(id, {.note = QStringLiteral("남길 메모"), .choice = 2});
            QFAIL("a refused write was reported as written");
        } catch (const DbError& error) {
            QCOMPARE(error.text(), QStringLiteral("갱신 거부"));
        }
        QCOMPARE(w.Q1.recordCount(), 2);
        QVERIFY(w.updates.kept().contains(id));
        // The done mark is refused the same way, and keeps nothing of its own.
        QVERIFY_THROWS_EXCEPTION(DbError, (void)w.updates.markDone(id));
        QCOMPARE(stored(id, "done"), QStringLiteral("0"));

        // Offered again for its call, not for another.
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(recalled.callStillCurrent);
        QVERIFY(recalled.entry);
        QCOMPARE(recalled.entry->note, QStringLiteral("남길 메모"));
        QCOMPARE(recalled.entry->choice, 2);
        QVERIFY(!w.updates.recall(id + 1).entry);
        w.updates.cancel(id);
        QVERIFY(!w.updates.kept().contains(id));
    }

    void keptEntryThatLandedIsDropped()
    {
        const qint64 id = addCall();
        Window w;
        {
            const auto refusing = refuseUpdatesOf(id);
            QVERIFY_THROWS_EXCEPTION(DbError, (void)w.updates.writeResult(id, {.note = QStringLiteral("도착"), .choice = 1}));
        }
        // As if the write had landed before the connection went.
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note='/도착' WHERE Id=%1").arg(id));
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(recalled.callStillCurrent);
        QVERIFY(!recalled.entry);
        QVERIFY(!w.updates.kept().contains(id));
    }

    void keptEntryOfACallThatLeftTheList()
    {
        const qint64 first = addCall();
        const qint64 id = addCall();
        Window w;
        w.Q1.setRecNo(2);
        {
            const auto refusing = refuseUpdatesOf(id);
            QVERIFY_THROWS_EXCEPTION(DbError, (void)w.updates.writeResult(id, {.note = QStringLiteral("x"), .choice = 1}));
        }
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(id));
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(!recalled.callStillCurrent);
        QCOMPARE(w.Q1.integer(u"Id"), first);
        QVERIFY(w.updates.kept().contains(id)); // never thrown away silently
    }

    void anEarlierEntryWithTheSameWordsIsNotThisOne()
    {
        const qint64 id = addCall(QStringLiteral("/부재중"));
        Window w;
        {
            const auto refusing = refuseUpdatesOf(id);
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     (void)w.updates.writeResult(id, {.note = QStringLiteral("부재중"), .choice = 4}));
        }
        const CallUpdates::Recall recalled = w.updates.recall(id);
        QVERIFY(recalled.entry);
        QCOMPARE(recalled.entry->note, QStringLiteral("부재중"));
    }

    void keptResultsOutliveTheProgramAndShareTheFile()
    {
        const qint64 mine = addCall();
        const qint64 theirs = insert(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,done) VALUES('C02',0)"));
        {
            Window other(QStringLiteral("C02"));
            const auto refusing = refuseUpdatesOf(theirs);
            QVERIFY_THROWS_EXCEPTION(DbError, (void)other.updates.writeResult(theirs, {.note = QStringLiteral("남의 것"),
                                                                                      .choice = 1}));
        }
        {
            Window w;
            QCOMPARE(w.updates.kept().count(), 0); // another counsellor's entries are not this program's
            const auto refusing = refuseUpdatesOf(mine);
            QVERIFY_THROWS_EXCEPTION(DbError, (void)w.updates.writeResult(mine, {.note = QStringLiteral("내 것"),
                                                                                .choice = 2, .done = true}));
            QCOMPARE(modeOf(keptPath()), 0600);
        }
        // The next start finds both, each for its own counsellor.
        Window again;
        const std::optional<KeptResult> kept = again.updates.kept().find(mine);
        QVERIFY(kept);
        QCOMPARE(kept->entry.note, QStringLiteral("내 것"));
        QCOMPARE(kept->entry.choice, 2);
        QVERIFY(kept->entry.done);
        QCOMPARE(again.updates.writeResult(mine, kept->entry), CallUpdates::Outcome::Written);
        QVERIFY(QFile::exists(keptPath())); // the other counsellor's entry is still there
        Window other(QStringLiteral("C02"));
        QVERIFY(other.updates.kept().contains(theirs));
        other.updates.cancel(theirs);
        QVERIFY(!QFile::exists(keptPath())); // gone with its last entry
    }

    void damagedKeptFileIsMovedAside()
    {
        writeFile(keptPath(), "{ not what the program writes");
        Window w;
        const std::optional<QString> aside = w.updates.kept().takeMovedAside();
        QVERIFY(aside);
        QCOMPARE(readFile(*aside), QByteArray("{ not what the program writes"));
        QVERIFY(!QFile::exists(keptPath()));
        QCOMPARE(w.updates.kept().count(), 0);
        QFile::remove(*aside);
    }

    void writesLandOnAServerWithoutAutoCommit()
    {
        const qint64 id = addCall();
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"), {QStringLiteral("--autocommit=0")});
        const auto restored = qScopeGuard([] {
            serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
            serverControl(QStringLiteral("start"), QStringLiteral("counselling"));
        });
        QCOMPARE(scalar(counsellingDb(), QStringLiteral("SELECT @@GLOBAL.autocommit")), QStringLiteral("0"));
        {
            Window w;
            QCOMPARE(w.updates.writeResult(id, {.note = QStringLiteral("커밋됨"), .choice = 1}),
                     CallUpdates::Outcome::Written);
            // Seen by another session while the program still runs.
            QCOMPARE(stored(id, "note"), QStringLiteral("/커밋됨"));
        }
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"));
        QCOMPARE(stored(id, "note"), QStringLiteral("/커밋됨"));
    }

    void keptResultSurvivesAKilledProgram()
    {
        const qint64 id = addCall();
        const auto refusing = refuseUpdatesOf(id);
        // A program run of its own: a failed write, then killed before it can
        // do anything more.
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--failed-write-then-wait"), keptPath(), QString::number(id)});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForReadyRead(30000));
        QCOMPARE(program.readLine().trimmed(), QByteArray("failed"));
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);

        Window again;
        const CallUpdates::Recall recalled = again.updates.recall(id);
        QVERIFY(recalled.entry);
        QCOMPARE(recalled.entry->note, QStringLiteral("죽기 직전 메모"));
        QCOMPARE(recalled.entry->choice, 3);
    }

    void updateOfAVanishedCall()
    {
        const qint64 id = addCall();
        Window w;
        exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(id));
        QCOMPARE(w.updates.markDone(id), CallUpdates::Outcome::CallGone);
        QCOMPARE(w.updates.writeResult(id, {.note = QStringLiteral("메모"), .choice = 1}), CallUpdates::Outcome::CallGone);
        QCOMPARE(w.Q1.recordCount(), 0);
        QVERIFY(w.updates.kept().contains(id));
    }
};

// The program run that keptResultSurvivesAKilledProgram kills: a write of
// call ID refused by the server, then nothing until it is killed.
int failedWriteThenWait(const QString& path, qint64 id)
{
    Window w(QStringLiteral("C01"), path);
    try {
        (void)w.updates.writeResult(id, {.note = QStringLiteral("죽기 직전 메모"), .choice = 3});
        std::puts("written");
    } catch (const DbError&) {
        std::puts("failed");
    }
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
