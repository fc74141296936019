// The write path without a window, against the real server: every write is
// read again and told truly; a result lands exactly once whatever happens on
// its way (an answer lost, a statement lost or arriving late, a program
// killed while its statement waits on a lock) and whatever another writer
// does meanwhile; entries are kept until they land, for their call only.
#include "core/calls/CallListQuery.h"
#include "core/calls/CallWriter.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"
#include "support/Files.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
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

using Kind = WriteOutcome::Kind;
using Ending = CallWriter::Answer::Ending;

const QString kBefore = QStringLiteral("/전 통화");

qint64 addCall(const QVariant& note = QString())
{
    Connection& db = counsellingDb();
    const QString value = note.isNull() ? QStringLiteral("NULL") : u'\'' + db.escape(note.toString()) + u'\'';
    return insert(db, QStringLiteral("INSERT INTO admit(uCode,done,note) VALUES('C01',0,%1)").arg(value));
}

QTemporaryDir folder;

QString keptPath()
{
    return folder.filePath(QStringLiteral("OrvaneViewer.kept"));
}

using Offered = std::optional<CallWriter::Offer>;

std::optional<ResultEntry> entryOf(const Offered& offered)
{
    return offered ? std::optional(offered->entry) : std::nullopt;
}

// The result dialog, confirmed with `entry`.
CallWriter::Dialog confirm(const ResultEntry& entry)
{
    return [entry](const std::optional<CallWriter::Offer>&) { return CallWriter::Answer{Ending::Confirmed, entry}; };
}

// The result dialog, confirming what it offers unchanged (cancelled when it
// offers nothing); `offered` tells what that was.
CallWriter::Dialog confirmOffered(std::optional<ResultEntry>* offered = nullptr)
{
    return [offered](const std::optional<CallWriter::Offer>& shown) {
        if (offered)
            *offered = entryOf(shown);
        return CallWriter::Answer{shown ? Ending::Confirmed : Ending::Cancelled, shown ? shown->entry : ResultEntry{}};
    };
}

// The main window's connection (to `host`: the server, or a relay in front
// of it) and list, unfinished calls only, and its kept entries as a program
// run of counsellor C01 in `folder` has them.
struct Window {
    explicit Window(const QString& counsellor = QStringLiteral("C01"), const QString& workingFolder = folder.path(),
                    const QString& host = kCounsellingHost)
        : kept(workingFolder, folder.filePath(QStringLiteral("state")), QStringLiteral("OrvaneViewer.kept"),
               kCounsellingHost, counsellor),
          writer(C1, Q1, kept)
    {
        C1.connect(ConnectionProfile::counselling(host));
        Q1.open(statements::list(C1, counsellor, true));
        (void)kept.load();
    }
    // 결과입력 on call `id`, made current first as a click in the list does.
    WriteOutcome write(qint64 id, const CallWriter::Dialog& dialog)
    {
        select(id);
        return writer.enterResult(id, dialog);
    }
    WriteOutcome write(qint64 id, const ResultEntry& entry) { return write(id, confirm(entry)); }
    void select(qint64 id)
    {
        for (int row = 0; row < Q1.recordCount(); ++row) {
            if (Q1.idAt(row) == id)
                Q1.setRecNo(row + 1);
        }
    }

    Connection C1;
    CallListQuery Q1{C1};
    KeptEntries kept;
    CallWriter writer;
};

// How many of the note's entries are the words, counted on their own terms
// rather than by the rule under test: the note split at its slashes (no test
// writes words holding one), less what stands before the first.
int occurrences(const QString& note, const QString& words)
{
    return int(note.split(u'/').mid(1).count(words));
}
// Whether `count` statements of result writes run on the server (the locked
// read or the append, waiting on a lock, say), within 10 s.
bool runningWrites(int count)
{
    for (int wait = 0; wait < 100; ++wait) {
        if (scalar(counsellingDb(), QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                                   "INFO LIKE 'UPDATE admit SET result2%' OR "
                                                   "INFO LIKE 'SELECT note,%FOR UPDATE%'"))
                .toInt()
            == count)
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Every append sleeps 3 s on the server, until the change goes.
ServerChange slowAppends()
{
    exec(counsellingDb(),
         QStringLiteral("CREATE TRIGGER slow_append BEFORE UPDATE ON admit FOR EACH ROW SET @slept=SLEEP(3)"));
    return ServerChange([] { exec(counsellingDb(), QStringLiteral("DROP TRIGGER slow_append")); });
}

// Whether an append sleeps in slowAppends' trigger now, within 5 s.
bool anAppendSleeps()
{
    for (int wait = 0; wait < 100; ++wait) {
        if (scalar(counsellingDb(),
                   QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE='User sleep'"))
            == u"1")
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Another session holds the call's row, from before this returns, for `time`.
std::thread holdRow(qint64 id, std::chrono::milliseconds time)
{
    std::promise<void> held;
    std::future<void> heldNow = held.get_future();
    std::thread holder([id, time, held = std::move(held)]() mutable {
        Connection other;
        other.connect(asFixture(ConnectionProfile::counselling(kCounsellingHost)));
        other.execute(QStringLiteral("START TRANSACTION"));
        other.execute(QStringLiteral("UPDATE admit SET infor1='잠금' WHERE Id=%1").arg(id));
        held.set_value();
        std::this_thread::sleep_for(time);
        other.execute(QStringLiteral("ROLLBACK"));
    });
    heldNow.wait();
    return holder;
}

// A program run that enters `words` for call `id`, killed while its write
// waits on the call's row, which `holder` locks first and keeps locked.
void killWhileItsWriteWaits(Connection& holder, qint64 id, const QString& words)
{
    holder.connect(asFixture(ConnectionProfile::counselling(kCounsellingHost)));
    holder.execute(QStringLiteral("START TRANSACTION"));
    holder.execute(QStringLiteral("UPDATE admit SET infor1='잠금' WHERE Id=%1").arg(id));
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--write-then-wait"), folder.path(), QString::number(id), words});
    QVERIFY(program.waitForStarted());
    QVERIFY(runningWrites(1));
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(10000));
}

// What another writer does to the call at the moment of the fault, and what
// of it must be there afterwards.
struct OtherWriter {
    QString statement; // %1 the call's Id, %2 the entry's words; empty: none
    int entries = 1;   // how many times the note must hold the entry's words
    std::function<bool(qint64 id)> keptTheirs = [](qint64) { return true; };
    // Whether it changes the note or the result: after a lost COMMIT answer
    // the row may then not tell whether ours landed.
    bool changesTheRow = true;
};

OtherWriter otherWriter(const QString& name)
{
    if (name == u"appends other words")
        return {QStringLiteral("UPDATE admit SET note=CONCAT(IFNULL(note,''),'/남의 메모') WHERE Id=%1"), 1,
                [](qint64 id) { return occurrences(stored(id, "note"), QStringLiteral("남의 메모")) == 1; }};
    if (name == u"the same words, another choice")
        return {QStringLiteral("UPDATE admit SET result2=3,note=CONCAT(IFNULL(note,''),'/%2') WHERE Id=%1"), 2};
    if (name == u"edits the earlier note")
        return {QStringLiteral("UPDATE admit SET note=REPLACE(note,'전 통화','前 통화') WHERE Id=%1"), 1,
                [](qint64 id) { return stored(id, "note").startsWith(QStringLiteral("/前 통화")); }};
    if (name == u"appends our words and more")
        return {QStringLiteral("UPDATE admit SET note=CONCAT(IFNULL(note,''),'/%2/문자 남김') WHERE Id=%1"), 2,
                [](qint64 id) { return occurrences(stored(id, "note"), QStringLiteral("문자 남김")) == 1; }};
    if (name == u"moves the call to another counsellor")
        return {QStringLiteral("UPDATE admit SET uCode='C02' WHERE Id=%1"), 1,
                [](qint64 id) { return stored(id, "uCode") == u"C02"; }, false};
    if (name == u"marks it done")
        return {QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1"), 1, [](qint64) { return true; }, false};
    return {{}, 1, [](qint64) { return true; }, false};
}

const QStringList kOtherWriters{QStringLiteral("no other writer"),
                                QStringLiteral("appends other words"),
                                QStringLiteral("the same words, another choice"),
                                QStringLiteral("edits the earlier note"),
                                QStringLiteral("appends our words and more"),
                                QStringLiteral("moves the call to another counsellor"),
                                QStringLiteral("marks it done")};

void runOn(Connection& db, const OtherWriter& writer, qint64 id, const QString& words)
{
    if (!writer.statement.isEmpty())
        db.execute(QString(writer.statement)
                       .replace(QStringLiteral("%1"), QString::number(id))
                       .replace(QStringLiteral("%2"), db.escape(words)));
}

// Lost, doubled and told wrongly, counted over the rounds of one case.
struct Counts {
    int lost = 0;
    int doubled = 0;
    int toldWrongly = 0;

    // `foundWhenTold`: how many times the note held the words when the
    // outcome was told (a late statement may land after that); -1: as now.
    // `sawItThere`: the counsellor, asked, found the entry in the note.
    void check(qint64 id, const QString& words, const OtherWriter& writer, const WriteOutcome& outcome,
               KeptEntries& kept, int foundWhenTold = -1, bool sawItThere = false)
    {
        const int found = occurrences(stored(id, "note"), words);
        lost += found < writer.entries || !writer.keptTheirs(id);
        doubled += found > writer.entries;
        const bool toldSaved = outcome.kind == Kind::Written || outcome.kind == Kind::AlreadyWritten
                               || (sawItThere && outcome.kind == Kind::Cancelled);
        const int whenTold = foundWhenTold < 0 ? found : foundWhenTold;
        toldWrongly += !toldSaved || whenTold != writer.entries || kept.find(id).has_value();
    }
};

// A result the row could not decide, pressed for again: the counsellor reads
// the note and confirms the offered entry when it is not there, cancels it
// when it is. `sawItThere` tells which, `asked` whether the offer said it
// may have been saved.
WriteOutcome askTheCounsellor(CallWriter& writer, qint64 id, const QString& words, const OtherWriter& other,
                              bool& sawItThere, bool& asked)
{
    return writer.enterResult(id, [&](const Offered& offered) {
        asked = offered && offered->maybeSaved;
        sawItThere = occurrences(stored(id, "note"), words) >= other.entries;
        return CallWriter::Answer{sawItThere || !offered ? Ending::Cancelled : Ending::Confirmed,
                                  entryOf(offered).value_or(ResultEntry{})};
    });
}

} // namespace

class tst_callwriter : public QObject {
    Q_OBJECT

    // The counsellor corrects the offered entry, or cancels it.
    static void correctedOrCancelled()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("corrected") << false;
        QTest::newRow("cancelled") << true;
    }

private slots:
    void init()
    {
        clearCounselling();
        QFile::remove(keptPath());
        QDir(folder.filePath(QStringLiteral("state"))).removeRecursively();
    }

    void writtenEntryIsReReadAndNotKept()
    {
        const qint64 id = addCall(QStringLiteral("/앞"));
        Window w;
        QSignalSpy changes(&w.Q1, &CallListQuery::currentChanged);
        QCOMPARE(w.write(id, {.note = QStringLiteral("뒤"), .choice = 3, .done = true}).kind, Kind::Written);
        QCOMPARE(stored(id, "note"), QStringLiteral("/앞/뒤"));
        QCOMPARE(stored(id, "result2"), QStringLiteral("3"));
        // Done now, so the re-read list of unfinished calls no longer holds it.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(w.Q1.recordCount(), 0);
        QVERIFY(!w.kept.find(id));
        QVERIFY(!QFile::exists(keptPath()));
    }

    // The list's re-read finding its connection gone asks again at once on a
    // new one: nothing for the counsellor to see. Lost again, it fails, and
    // the list stays as it was.
    void listReReadOnALostConnectionIsAskedOnceMore()
    {
        const qint64 first = addCall();
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        const qint64 added = addCall();
        for (const Relay::Cut cut : {Relay::Cut::BeforeQuery, Relay::Cut::AfterCommit}) {
            relay.arm(cut, QByteArrayLiteral("SELECT *,"));
            w.Q1.refresh();
            QVERIFY(relay.cutDone());
            QVERIFY(w.Q1.lists(first) && w.Q1.lists(added));
        }
        // The new connection cut in its handshake, as a server going down
        // cuts the ones it still took: made once more a moment later.
        relay.arm(Relay::Cut::BeforeQuery, QByteArrayLiteral("SELECT *,"));
        relay.cutNextConnections(1);
        w.Q1.refresh();
        QVERIFY(w.Q1.lists(first) && w.Q1.lists(added));
        // Cut again: the re-read fails, with the list as it was.
        relay.arm(Relay::Cut::BeforeQuery, QByteArrayLiteral("SELECT *,"));
        relay.cutNextConnections(2);
        QVERIFY_THROWS_EXCEPTION(DbError, w.Q1.refresh());
        QCOMPARE(w.Q1.recordCount(), 2);
        relay.cutNextConnections(0);
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        const auto restart = qScopeGuard([] { serverControl(QStringLiteral("start"), QStringLiteral("counselling")); });
        QVERIFY_THROWS_EXCEPTION(DbError, w.Q1.refresh());
        QCOMPARE(w.Q1.recordCount(), 2);
    }

    void refusedWriteIsToldAfterTheReReadAndKept()
    {
        const qint64 id = addCall();
        Window w;
        const ServerChange refusing = refuseUpdatesOf(id);
        const qint64 other = addCall(); // arrives meanwhile: only a re-read shows it
        const WriteOutcome told = w.write(id, {.note = QStringLiteral("남길 메모"), .choice = 2});
        QCOMPARE(told.kind, Kind::NotWritten);
        QCOMPARE(told.reason, QStringLiteral("갱신 거부"));
        QCOMPARE(told.kept.path, keptPath());
        QCOMPARE(w.Q1.recordCount(), 2);
        // The done mark is refused the same way.
        const WriteOutcome done = w.writer.markDone(id);
        QCOMPARE(done.kind, Kind::NotWritten);
        QCOMPARE(done.reason, QStringLiteral("갱신 거부"));
        QCOMPARE(stored(id, "done"), QStringLiteral("0"));

        // Offered again for its call, not for another; cancelling drops it.
        std::optional<ResultEntry> offered;
        QCOMPARE(w.write(other, confirmOffered(&offered)).kind, Kind::Cancelled);
        QVERIFY(!offered);
        w.select(id);
        const WriteOutcome cancelled = w.writer.enterResult(id, [&](const Offered& shown) {
            offered = entryOf(shown);
            return CallWriter::Answer{Ending::Cancelled, shown->entry};
        });
        QCOMPARE(cancelled.kind, Kind::Cancelled);
        QCOMPARE(offered, (ResultEntry{.note = QStringLiteral("남길 메모"), .choice = 2, .done = false}));
        QVERIFY(!w.kept.find(id));
    }

    // A kept entry sent before is decided from the row before the dialog: as
    // if a statement of it had landed after all; as sent on; or changed by
    // another writer since, when only the counsellor can tell from the note.
    void keptEntrySentBeforeIsDecidedFromTheRow_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("result2");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("maybeSaved");
        QTest::addColumn<int>("told");
        QTest::newRow("landed") << kBefore + "/도착" << 1 << false << false << int(Kind::AlreadyWritten);
        QTest::newRow("not landed") << kBefore << 0 << true << false << int(Kind::Cancelled);
        QTest::newRow("another writer since")
            << kBefore + "/도착/남의 메모" << 1 << true << true << int(Kind::Cancelled);
    }
    void keptEntrySentBeforeIsDecidedFromTheRow()
    {
        QFETCH(QString, note);
        QFETCH(int, result2);
        QFETCH(bool, dialogShown);
        QFETCH(bool, maybeSaved);
        QFETCH(int, told);
        const qint64 id = addCall(kBefore);
        Window w;
        const ResultEntry entry{.note = QStringLiteral("도착"), .choice = 1};
        // Sent on the call's note by a copy killed before it knew the outcome.
        QVERIFY(w.kept.keep(id, {KeptEntries::newKey(), entry, kBefore, KeptEntries::newKey()}).path);
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET note='%1',result2=%2 WHERE Id=%3")
                                  .arg(counsellingDb().escape(note))
                                  .arg(result2)
                                  .arg(id));
        Offered shown;
        const WriteOutcome outcome = w.write(id, [&](const Offered& offered) {
            shown = offered;
            return CallWriter::Answer{Ending::Cancelled, entryOf(offered).value_or(ResultEntry{})};
        });
        QCOMPARE(int(outcome.kind), told);
        QCOMPARE(shown.has_value(), dialogShown);
        if (shown) {
            QCOMPARE(shown->entry, entry);
            QCOMPARE(shown->maybeSaved, maybeSaved);
        }
        QVERIFY(!w.kept.find(id));
        QCOMPARE(stored(id, "note"), note);
    }

    void keptEntryOfACallThatLeftTheList()
    {
        const qint64 first = addCall();
        const qint64 id = addCall();
        Window w;
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            QCOMPARE(w.write(id, {.note = QStringLiteral("x"), .choice = 1}).kind, Kind::NotWritten);
        }
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1 WHERE Id=%1").arg(id));
        QCOMPARE(w.writer.enterResult(id, confirmOffered()).kind, Kind::NotListed);
        QCOMPARE(w.Q1.integer(u"Id"), first);
        QVERIFY(w.kept.find(id)); // never thrown away silently
    }

    void anEarlierEntryWithTheSameWordsIsNotThisOne()
    {
        const qint64 id = addCall(QStringLiteral("/부재중"));
        exec(counsellingDb(), QStringLiteral("UPDATE admit SET result2=4 WHERE Id=%1").arg(id));
        Window w;
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            QCOMPARE(w.write(id, {.note = QStringLiteral("부재중"), .choice = 4}).kind, Kind::NotWritten);
        }
        std::optional<ResultEntry> offered;
        QCOMPARE(w.write(id, confirmOffered(&offered)).kind, Kind::Written);
        QCOMPARE(offered->note, QStringLiteral("부재중"));
        QCOMPARE(stored(id, "note"), QStringLiteral("/부재중/부재중"));
    }

    void keptResultsOutliveTheProgramAndShareTheFile()
    {
        const qint64 mine = addCall();
        const qint64 theirs = insert(counsellingDb(), QStringLiteral("INSERT INTO admit(uCode,done) VALUES('C02',0)"));
        {
            Window other(QStringLiteral("C02"));
            const ServerChange refusing = refuseUpdatesOf(theirs);
            QCOMPARE(other.write(theirs, {.note = QStringLiteral("남의 것"), .choice = 1}).kind, Kind::NotWritten);
        }
        {
            Window w;
            QVERIFY(w.kept.ids().isEmpty()); // another counsellor's entries are not this program's
            const ServerChange refusing = refuseUpdatesOf(mine);
            QCOMPARE(w.write(mine, {.note = QStringLiteral("내 것"), .choice = 2, .done = true}).kind,
                     Kind::NotWritten);
            QCOMPARE(modeOf(keptPath()), 0600);
        }
        // The next start finds both, each for its own counsellor.
        Window again;
        std::optional<ResultEntry> offered;
        QCOMPARE(again.write(mine, confirmOffered(&offered)).kind, Kind::Written);
        QCOMPARE(offered, (ResultEntry{.note = QStringLiteral("내 것"), .choice = 2, .done = true}));
        QVERIFY(QFile::exists(keptPath())); // the other counsellor's entry is still there
        Window other(QStringLiteral("C02"));
        QCOMPARE(other
                     .write(theirs,
                            [](const Offered& shown) {
                                return CallWriter::Answer{Ending::Cancelled, entryOf(shown).value_or(ResultEntry{})};
                            })
                     .kind,
                 Kind::Cancelled);
        QVERIFY(!QFile::exists(keptPath())); // gone with its last entry
    }

    void writesLandOnAServerWithoutAutoCommit()
    {
        const qint64 id = addCall();
        ServerChange withoutAutoCommit = counsellingRestartedWith({QStringLiteral("--autocommit=0")});
        QCOMPARE(scalar(counsellingDb(), QStringLiteral("SELECT @@GLOBAL.autocommit")), QStringLiteral("0"));
        {
            Window w;
            QCOMPARE(w.write(id, {.note = QStringLiteral("커밋됨"), .choice = 1}).kind, Kind::Written);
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
        const WriteOutcome told = w.write(id, {.note = QString(100'000, u'b'), .choice = 1});
        QCOMPARE(told.kind, Kind::NotWritten);
        QVERIFY2(told.reason.contains(QStringLiteral("max_allowed_packet")), qPrintable(told.reason));
        QCOMPARE(scalar(counsellingDb(), QStringLiteral("SELECT LENGTH(note) FROM admit WHERE Id=%1").arg(id)),
                 QStringLiteral("1000000"));
        QVERIFY(w.kept.find(id));
    }

    void theSessionModeIsTheProgramsOwn_data()
    {
        QTest::addColumn<QStringList>("serverOptions");
        QTest::newRow("EMPTY_STRING_IS_NULL") << QStringList{"--sql-mode=EMPTY_STRING_IS_NULL"};
        QTest::newRow("ORACLE") << QStringList{"--sql-mode=ORACLE"};
        QTest::newRow("quotes, padding, literal backslashes")
            << QStringList{"--sql-mode=ANSI_QUOTES,PAD_CHAR_TO_FULL_LENGTH,NO_BACKSLASH_ESCAPES"};
        // A COMMIT that chains a new transaction, or ends the session.
        QTest::newRow("completion_type CHAIN") << QStringList{"--completion-type=CHAIN"};
        QTest::newRow("completion_type RELEASE") << QStringList{"--completion-type=RELEASE"};
    }
    void theSessionModeIsTheProgramsOwn()
    {
        QFETCH(QStringList, serverOptions);
        const ServerChange mode = counsellingRestartedWith(serverOptions);
        const qint64 withNote = addCall(kBefore);
        const qint64 nullNote = addCall(QVariant());
        const qint64 hostile = addCall(QString());
        Window w;
        QCOMPARE(scalar(w.C1, QStringLiteral("SELECT @@SESSION.sql_mode")),
                 QStringLiteral("STRICT_TRANS_TABLES,STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
                                "NO_ENGINE_SUBSTITUTION"));
        // An entry without text appends a lone "/", never NULL over the notes.
        QCOMPARE(w.write(withNote, {.note = QString(), .choice = 1}).kind, Kind::Written);
        QCOMPARE(stored(withNote, "note"), kBefore + u'/');
        QCOMPARE(w.write(nullNote, {.note = QStringLiteral("첫 메모"), .choice = 2}).kind, Kind::Written);
        QCOMPARE(stored(nullNote, "note"), QStringLiteral("/첫 메모"));
        const QString text = QStringLiteral("\\'),done=1 \"q\" || 'x' #");
        QCOMPARE(w.write(hostile, {.note = text, .choice = 3}).kind, Kind::Written);
        QCOMPARE(stored(hostile, "note"), u'/' + text);
        QCOMPARE(stored(hostile, "done"), QStringLiteral("0"));
        // The done mark after them is committed, seen by another session now
        // and later, and the list still shows calls added meanwhile.
        const qint64 added = addCall(kBefore);
        QCOMPARE(w.writer.markDone(nullNote).kind, Kind::Written);
        QCOMPARE(stored(nullNote, "done"), QStringLiteral("1"));
        w.Q1.refresh();
        QVERIFY(w.Q1.lists(added));
        if (serverOptions.join(u' ').contains(u"completion")) {
            QTest::qWait(11'000); // past the server's limit for an idle transaction
            QCOMPARE(stored(nullNote, "done"), QStringLiteral("1"));
        }
        // A lost answer is decided the same way.
        Relay relay(kRelayHost, kCounsellingHost);
        Window relayed(QStringLiteral("C01"), folder.path(), kRelayHost);
        relay.arm(Relay::Cut::AfterCommit);
        QCOMPARE(relayed.write(withNote, {.note = QString(), .choice = 2}).kind, Kind::Written);
        QVERIFY(relay.cutDone());
        QCOMPARE(stored(withNote, "note"), kBefore + QStringLiteral("//"));
    }

    void conflictRolledBackIsSentAgain_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("lands");
        QTest::newRow("certification conflict once") << 1213 << 1 << true;
        QTest::newRow("lock wait time-out twice") << 1205 << 2 << true;
        QTest::newRow("certification conflict at every try") << 1213 << 3 << false;
    }
    void conflictRolledBackIsSentAgain()
    {
        QFETCH(int, code);
        QFETCH(int, failures);
        QFETCH(bool, lands);
        const qint64 id = addCall(kBefore);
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
        const WriteOutcome told = w.write(id, {.note = QStringLiteral("한 번만"), .choice = 1});
        QCOMPARE(told.kind, lands ? Kind::Written : Kind::NotWritten);
        QCOMPARE(stored(id, "note"), lands ? kBefore + QStringLiteral("/한 번만") : kBefore);
        QCOMPARE(w.kept.find(id).has_value(), !lands);
    }

    void landedWriteWhoseRereadFailsIsToldSaved_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("cutConnection"); // after the answer that makes it land
        QTest::addColumn<bool>("listFails");     // the list statement refused, on any connection
        for (const bool done : {false, true}) {
            const char* what = done ? "done mark" : "result";
            QTest::addRow("%s, list statement fails", what) << done << false << true;
            QTest::addRow("%s, connection gone after the answer, the list fails on a new one", what)
                << done << true << true;
            QTest::addRow("%s, connection gone after the answer, a new one reads the list", what)
                << done << true << false;
        }
    }
    void landedWriteWhoseRereadFailsIsToldSaved()
    {
        QFETCH(bool, done);
        QFETCH(bool, cutConnection);
        QFETCH(bool, listFails);
        addCounsellor(QStringLiteral("C01"), QStringLiteral("김상담"), QStringLiteral("01012345678"));
        const qint64 id = addCall(kBefore);
        addCall(); // still listed after the done mark, so the list's lookups run
        std::optional<ServerChange> trigger;
        if (listFails) {
            // A second row for the counsellor's code: the list statement's
            // lookup then returns two rows and the server refuses it.
            exec(counsellingDb(), QStringLiteral("CREATE TRIGGER second_counsellor AFTER UPDATE ON admit FOR EACH ROW "
                                                 "INSERT INTO user2(ucode,name,phone) VALUES(NEW.uCode,'또','0')"));
            trigger.emplace([] { exec(counsellingDb(), QStringLiteral("DROP TRIGGER IF EXISTS second_counsellor")); });
        }
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        // After the answer that makes it land: its COMMIT.
        if (cutConnection)
            relay.arm(Relay::Cut::AfterAnswer, QByteArrayLiteral("COMMIT"));
        const WriteOutcome told =
            done ? w.writer.markDone(id) : w.write(id, {.note = QStringLiteral("뒤"), .choice = 2});
        QVERIFY(relay.cutDone() == cutConnection);
        if (listFails) {
            QCOMPARE(told.kind, Kind::WrittenListNotRead);
            QVERIFY(!told.reason.isEmpty());
        } else {
            // The lost connection's re-read asked again on a new one.
            QCOMPARE(told.kind, Kind::Written);
            QCOMPARE(w.Q1.recordCount(), done ? 1 : 2);
        }
        QCOMPARE(stored(id, done ? "done" : "note"), done ? QStringLiteral("1") : kBefore + QStringLiteral("/뒤"));
        QVERIFY(!w.kept.find(id)); // nothing to send again
    }

    // The cases an attacker of the write path makes: each fault at the
    // moment of the statement, times each thing another writer may do to the
    // call at that moment. The entry must land exactly once, the other
    // writer's change stay, and the counsellor be told truly.
    void resultLandsOnceWhateverHappensOnTheWay_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<QString>("writer");
        for (const auto& [cut, cutName] : {std::pair{Relay::Cut::AfterCommit, "answer lost"},
                                           std::pair{Relay::Cut::BeforeQuery, "lost before the server"},
                                           std::pair{Relay::Cut::DeliveredLate, "delivered 3 s late"}}) {
            for (const QByteArray& statement : {QByteArrayLiteral("UPDATE admit"), QByteArrayLiteral("COMMIT")}) {
                for (const QString& writer : kOtherWriters)
                    QTest::addRow("%s: %s, %s", statement.constData(), cutName, qPrintable(writer))
                        << int(cut) << statement << writer;
            }
        }
    }
    void resultLandsOnceWhateverHappensOnTheWay()
    {
        QFETCH(int, cut);
        QFETCH(QByteArray, statement);
        QFETCH(QString, writer);
        const OtherWriter other = otherWriter(writer);
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        struct Round {
            qint64 id;
            QString words;
            WriteOutcome outcome;
            int foundWhenTold;
            bool sawItThere = false;
        };
        QList<Round> rounds;
        // The row cannot tell only where a COMMIT's answer was lost and the
        // other writer changed the note or the result; anywhere else, asking
        // the counsellor is a fault.
        const bool mayAsk = statement == "COMMIT" && other.changesTheRow;
        int askedNeedlessly = 0;
        // A statement delivered late keeps its transaction, and the row it
        // locked, for its 3 s, which the write sent again waits out: fewer
        // rounds, where the lock, not timing, decides the order.
        const int roundCount = Relay::Cut(cut) == Relay::Cut::DeliveredLate ? 4 : 20;
        for (int round = 0; round < roundCount; ++round) {
            const qint64 id = addCall(kBefore);
            // An entry without text every fifth round.
            const QString words = round % 5 == 4 ? QString() : QStringLiteral("메모 %1").arg(round);
            w.Q1.refresh();
            relay.arm(Relay::Cut(cut), statement);
            relay.onCut([&other, id, words] {
                Connection db;
                db.connect(asFixture(ConnectionProfile::counselling(kCounsellingHost)));
                runOn(db, other, id, words);
            });
            Round r{id, words, w.write(id, {.note = words, .choice = 2}), occurrences(stored(id, "note"), words)};
            QVERIFY(relay.cutDone());
            if (r.outcome.kind == Kind::Undecided) {
                askedNeedlessly += !mayAsk || !w.kept.find(id);
                relay.waitForAction();
                bool asked = false;
                w.select(id);
                r.outcome = askTheCounsellor(w.writer, id, words, other, r.sawItThere, asked);
                askedNeedlessly += !asked;
                r.foundWhenTold = occurrences(stored(id, "note"), words);
            }
            rounds.append(r);
        }
        // Until a late statement has reached the server and been answered.
        if (Relay::Cut(cut) == Relay::Cut::DeliveredLate)
            QVERIFY(runningWrites(0) && (QTest::qWait(3500), runningWrites(0)));
        relay.waitForAction();
        Counts counts;
        for (const Round& round : rounds)
            counts.check(round.id, round.words, other, round.outcome, w.kept, round.foundWhenTold, round.sawItThere);
        QCOMPARE(counts.lost, 0);
        QCOMPARE(counts.doubled, 0);
        QCOMPARE(counts.toldWrongly, 0);
        QCOMPARE(askedNeedlessly, 0);
    }

    // The way to the server vanishes in the middle of the write's
    // transaction, the server hearing nothing more: the row it locked is not
    // held for the hours the server takes to notice, and the write sent
    // again lands, once.
    void aTransactionWhoseConnectionVanishedLetsTheRowGo()
    {
        const qint64 id = addCall(kBefore);
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        relay.arm(Relay::Cut::Vanished);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(w.write(id, {.note = QStringLiteral("한 번"), .choice = 1}).kind, Kind::Written);
        QVERIFY(relay.cutDone());
        QVERIFY2(timer.elapsed() < 30'000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/한 번"));
    }

    // What another writer does while the append is on its way and before it
    // commits never makes it count as landed or land twice: the transaction
    // the cut leaves open is rolled back, and the row decides the one sent
    // again.
    void whatAnotherWriterDoesBeforeTheCommitNeverCounts_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("changes the result only") << kBefore << "메모"
                                                 << "UPDATE admit SET result2=3 WHERE Id=%1" << kBefore + "/메모";
        QTest::newRow("adds words without a slash")
            << kBefore << "메모"
            << "UPDATE admit SET note=CONCAT(note,' (확인)') WHERE Id=%1" << kBefore + " (확인)/메모";
        QTest::newRow("edits an earlier entry with the same words")
            << "/부재중"
            << "부재중"
            << "UPDATE admit SET note=CONCAT('/부재중, 문자 남김',SUBSTRING(note,CHAR_LENGTH('/부재중')+1)) WHERE Id=%1"
            << "/부재중, 문자 남김/부재중";
    }
    void whatAnotherWriterDoesBeforeTheCommitNeverCounts()
    {
        QFETCH(QString, before);
        QFETCH(QString, words);
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        int wrong = 0;
        for (int round = 0; round < 5; ++round) {
            const qint64 id = addCall(before);
            w.Q1.refresh();
            relay.arm(Relay::Cut::AfterCommit);
            relay.onCut([id, statement] {
                Connection db;
                db.connect(asFixture(ConnectionProfile::counselling(kCounsellingHost)));
                db.execute(statement.arg(id));
            });
            const WriteOutcome told = w.write(id, {.note = words, .choice = 4});
            relay.waitForAction();
            QVERIFY(relay.cutDone());
            wrong += told.kind != Kind::Written || stored(id, "note") != expected;
        }
        QCOMPARE(wrong, 0);
    }

    // Another copy appends the same words and result between this one's
    // read and its append, with no fault at all: this one's entry still
    // lands, after theirs.
    void anotherWriterBetweenTheReadAndTheAppend()
    {
        for (int round = 0; round < 5; ++round) {
            const qint64 id = addCall(kBefore);
            Window w;
            Connection holder;
            holder.connect(asFixture(ConnectionProfile::counselling(kCounsellingHost)));
            holder.execute(QStringLiteral("START TRANSACTION"));
            holder.execute(
                QStringLiteral("UPDATE admit SET result2=4,note=CONCAT(IFNULL(note,''),'/부재중') WHERE Id=%1")
                    .arg(id));
            std::future<WriteOutcome> write = std::async(
                std::launch::async, [&] { return w.write(id, {.note = QStringLiteral("부재중"), .choice = 4}); });
            QVERIFY(runningWrites(1));
            holder.execute(QStringLiteral("COMMIT"));
            QCOMPARE(write.get().kind, Kind::Written);
            QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/부재중/부재중"));
        }
    }

    // Two copies offer one kept entry; while the first lands it (the server
    // slow to append), the second's counsellor corrects or cancels it. It
    // lands once, and the second is told it had landed; a correction waits,
    // kept, for the next 결과입력.
    void anOfferedEntryCorrectedOrCancelledWhileAnotherCopyLandsIt_data() { correctedOrCancelled(); }
    void anOfferedEntryCorrectedOrCancelledWhileAnotherCopyLandsIt()
    {
        QFETCH(bool, cancel);
        const qint64 id = addCall(kBefore);
        Window first;
        Window second;
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            QCOMPARE(first.write(id, {.note = QStringLiteral("원래 메모"), .choice = 3}).kind, Kind::NotWritten);
        }
        const ServerChange slow = slowAppends();
        std::future<WriteOutcome> firstWrite;
        bool firstAppending = false;
        const WriteOutcome secondTold = second.write(id, [&](const Offered& shown) {
            firstWrite = std::async(std::launch::async, [&] { return first.write(id, confirmOffered()); });
            firstAppending = anAppendSleeps();
            return cancel ? CallWriter::Answer{Ending::Cancelled, shown->entry}
                          : CallWriter::Answer{Ending::Confirmed, {.note = QStringLiteral("고친 메모"), .choice = 3}};
        });
        QCOMPARE(firstWrite.get().kind, Kind::Written);
        QVERIFY(firstAppending);
        // Told it had landed, or, where the first dropped it before the
        // second read the files, that the other copy handled it.
        QVERIFY2(secondTold.kind == Kind::AlreadyWritten || secondTold.kind == Kind::HandledElsewhere,
                 qPrintable(QString::number(int(secondTold.kind))));
        QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/원래 메모"));
        const std::optional<KeptEntry> waiting = second.kept.find(id);
        QCOMPARE(waiting.has_value(), !cancel);
        if (waiting)
            QCOMPARE(waiting->entry.note, QStringLiteral("고친 메모"));
    }

    // The kept file cannot be opened for a moment (a virus scanner, another
    // copy replacing it) while the write waits on the row: that proves no
    // other copy handled the entry; it lands, and is not offered again once
    // the file is back.
    void aKeptFileUnreadableForAMomentIsNoOtherCopy()
    {
        const qint64 id = addCall(kBefore);
        Window w;
        std::thread holder = holdRow(id, std::chrono::milliseconds(2000));
        std::future<WriteOutcome> write =
            std::async(std::launch::async, [&] { return w.write(id, {.note = QStringLiteral("메모"), .choice = 1}); });
        QVERIFY(runningWrites(1));
        const QString aside = keptPath() + QStringLiteral(".aside");
        QVERIFY(QFile::rename(keptPath(), aside));
        QVERIFY(QDir().mkdir(keptPath()));
        holder.join();
        const WriteOutcome told = write.get();
        QVERIFY(QDir().rmdir(keptPath()));
        QVERIFY(QFile::rename(aside, keptPath()));
        QCOMPARE(told.kind, Kind::Written);
        QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/메모"));
        QVERIFY(!w.kept.find(id));
    }

    // Killed while its append waits on a lock; started again while the lock
    // is still held, the counsellor corrects the offered entry or cancels
    // it. Only what was finally confirmed lands: nothing when cancelled.
    void aKilledProgramsEntryCorrectedOrCancelled_data() { correctedOrCancelled(); }
    void aKilledProgramsEntryCorrectedOrCancelled()
    {
        QFETCH(bool, cancel);
        for (int round = 0; round < 3; ++round) {
            const qint64 id = addCall(kBefore);
            const QString words = QStringLiteral("오타 있는 메모 %1").arg(round);
            const QString corrected = QStringLiteral("고친 메모 %1").arg(round);
            Connection holder;
            killWhileItsWriteWaits(holder, id, words);
            if (QTest::currentTestFailed())
                return;

            Window again;
            std::optional<ResultEntry> offered;
            std::future<WriteOutcome> write = std::async(std::launch::async, [&] {
                return again.write(id, [&](const Offered& shown) {
                    offered = entryOf(shown);
                    return cancel ? CallWriter::Answer{Ending::Cancelled, entryOf(shown).value_or(ResultEntry{})}
                                  : CallWriter::Answer{Ending::Confirmed, {.note = corrected, .choice = 2}};
                });
            });
            // The abandoned write, and this one's read of the row (a cancel
            // too waits to see whether the entry it drops lands meanwhile).
            const bool bothWait = runningWrites(2);
            holder.execute(QStringLiteral("ROLLBACK"));
            const WriteOutcome told = write.get();
            QVERIFY(bothWait);
            QVERIFY(runningWrites(0));
            QVERIFY(offered && offered->note == words);
            QCOMPARE(told.kind, cancel ? Kind::Cancelled : Kind::Written);
            QCOMPARE(stored(id, "note"), cancel ? kBefore : kBefore + u'/' + corrected);
        }
    }

    // The program killed (a crash, a power cut, the task manager) while its
    // statement waits on a row lock another session holds, and that session
    // the other writer; started again, the counsellor confirms the entry it
    // offers. The abandoned statement goes on on the server when the lock
    // goes, and must not land beside the one sent again.
    void resultLandsOnceAfterAKilledProgram_data()
    {
        QTest::addColumn<QString>("writer");
        for (const QString& writer : kOtherWriters)
            QTest::newRow(qPrintable(writer)) << writer;
    }
    void resultLandsOnceAfterAKilledProgram()
    {
        QFETCH(QString, writer);
        const OtherWriter other = otherWriter(writer);
        Counts counts;
        for (int round = 0; round < 5; ++round) {
            const qint64 id = addCall(kBefore);
            const QString words = QStringLiteral("죽기 전 메모 %1").arg(round);
            Connection holder;
            killWhileItsWriteWaits(holder, id, words);
            if (QTest::currentTestFailed())
                return;
            runOn(holder, other, id, words);
            holder.execute(other.statement.isEmpty() ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT"));
            QVERIFY(runningWrites(0)); // the abandoned statement has run its course

            // Started again: the call is found in the list of all calls; one
            // moved to another counsellor is settled from that list: never
            // sent, its entry is handed over to the recovered notes.
            Window again;
            again.Q1.open(statements::list(again.C1, QStringLiteral("C01"), false));
            if (again.Q1.lists(id)) {
                // Killed while its locked read waited, it was never sent:
                // offered as it was typed, with nothing to ask.
                bool sawItThere = false;
                bool asked = false;
                again.select(id);
                const WriteOutcome outcome = askTheCounsellor(again.writer, id, words, other, sawItThere, asked);
                QVERIFY(!asked);
                counts.check(id, words, other, outcome, again.kept, -1, sawItThere);
            } else {
                const QList<WriteOutcome> settled = again.writer.settleUnlisted(again.Q1);
                QCOMPARE(settled.size(), 1);
                const WriteOutcome& handedOver = settled.first();
                counts.lost += !handedOver.recovered.path
                               || !readFile(*handedOver.recovered.path).contains(words.toUtf8())
                               || !other.keptTheirs(id);
                counts.doubled += occurrences(stored(id, "note"), words) > 0;
                counts.toldWrongly += handedOver.kind != Kind::CallGone || again.kept.find(id).has_value();
            }
        }
        QCOMPARE(counts.lost, 0);
        QCOMPARE(counts.doubled, 0);
        QCOMPARE(counts.toldWrongly, 0);
    }

    // A done mark cut off on its way: it lands at most once, and never undoes
    // another writer's reopening that came after it; where the row cannot
    // tell whether it did, it is not sent again, and that is told.
    void doneMarkAfterALostAnswer_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<QString>("writer"); // what another session does at the cut
        for (const auto& [cut, cutName] : {std::pair{Relay::Cut::AfterCommit, "answer lost"},
                                           std::pair{Relay::Cut::BeforeQuery, "lost before the server"},
                                           std::pair{Relay::Cut::DeliveredLate, "delivered 3 s late"},
                                           std::pair{Relay::Cut::Vanished, "the path vanished"}}) {
            for (const QByteArray& statement :
                 {QByteArrayLiteral("UPDATE admit SET done"), QByteArrayLiteral("COMMIT")}) {
                for (const char* writer : {"no other writer", "appends to the note", "reopens the call"})
                    QTest::addRow("%s: %s, %s", statement.constData(), cutName, writer)
                        << int(cut) << statement << QString::fromLatin1(writer);
            }
        }
    }
    void doneMarkAfterALostAnswer()
    {
        QFETCH(int, cut);
        QFETCH(QByteArray, statement);
        QFETCH(QString, writer);
        const QString theirs = writer.startsWith(u"appends")   ? QStringLiteral("/남의 메모")
                               : writer.startsWith(u"reopens") ? QStringLiteral("/다시 엶")
                                                               : QString();
        const bool reopens = writer.startsWith(u"reopens");
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        const int rounds = Relay::Cut(cut) == Relay::Cut::Vanished        ? 1
                           : Relay::Cut(cut) == Relay::Cut::DeliveredLate ? 3
                                                                          : 10;
        QStringList wrong;
        for (int round = 0; round < rounds; ++round) {
            const qint64 id = addCall(kBefore);
            relay.arm(Relay::Cut(cut), statement);
            if (!theirs.isEmpty())
                relay.onCut([id, theirs, reopens] {
                    Connection other;
                    other.connect(asFixture(ConnectionProfile::counselling(kCounsellingHost)));
                    other.execute(QStringLiteral("UPDATE admit SET %1note=CONCAT(note,'%2') WHERE Id=%3")
                                      .arg(reopens ? QStringLiteral("result2=3,done=0,") : QString(), theirs)
                                      .arg(id));
                });
            const WriteOutcome told = w.writer.markDone(id);
            QVERIFY(relay.cutDone());
            relay.waitForAction();
            QVERIFY(runningWrites(0));
            const bool done = stored(id, "done") == u"1";
            const bool undecided = told.kind == Kind::Undecided;
            if (told.kind != Kind::Written && !undecided)
                wrong << QStringLiteral("told %1").arg(int(told.kind));
            // Only a COMMIT whose answer was lost, with the row changed, is in doubt.
            if (undecided && (statement != "COMMIT" || theirs.isEmpty()))
                wrong << QStringLiteral("undecided needlessly");
            if (!reopens && done != (told.kind == Kind::Written))
                wrong << QStringLiteral("done %1, told %2").arg(done).arg(int(told.kind));
            // Their reopening came after the mark landed: it stands.
            if (reopens && statement == "COMMIT" && Relay::Cut(cut) == Relay::Cut::AfterCommit && done)
                wrong << QStringLiteral("reopening undone");
            if (stored(id, "note") != kBefore + theirs)
                wrong << QStringLiteral("note %1").arg(stored(id, "note"));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", ")));
    }

    // Two copies in one folder each confirm a new entry for the call, the
    // second's dialog open (nothing offered) while the first's is kept and
    // sent: neither takes the other's place. The first's write is refused
    // (kept, and offered at its next press) or waits on the row.
    void newEntriesOfTwoCopiesForOneCallBothLand_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("the first refused") << true;
        QTest::newRow("the first waiting on the row") << false;
    }
    void newEntriesOfTwoCopiesForOneCallBothLand()
    {
        QFETCH(bool, refused);
        const qint64 id = addCall(kBefore);
        Window first;
        Window second;
        const ResultEntry ours{.note = QStringLiteral("첫째 메모"), .choice = 1};
        const ResultEntry theirs{.note = QStringLiteral("둘째 메모"), .choice = 2};
        std::future<WriteOutcome> firstWrite;
        std::thread holder;
        const WriteOutcome secondTold = second.write(id, [&](const Offered& shown) {
            [&] { QVERIFY(!shown); }();
            if (refused) {
                const ServerChange refusing = refuseUpdatesOf(id);
                firstWrite = std::async(std::launch::deferred, [told = first.write(id, ours)] { return told; });
            } else {
                holder = holdRow(id, std::chrono::milliseconds(1500));
                firstWrite = std::async(std::launch::async, [&] { return first.write(id, ours); });
                [&] { QVERIFY(runningWrites(1)); }();
            }
            return CallWriter::Answer{Ending::Confirmed, theirs};
        });
        WriteOutcome firstTold = firstWrite.get();
        if (holder.joinable())
            holder.join();
        QCOMPARE(secondTold.kind, Kind::Written);
        if (refused) {
            QCOMPARE(firstTold.kind, Kind::NotWritten);
            std::optional<ResultEntry> offered;
            firstTold = first.write(id, confirmOffered(&offered));
            QCOMPARE(offered, ours);
        }
        QCOMPARE(firstTold.kind, Kind::Written);
        const QString note = stored(id, "note");
        QCOMPARE(occurrences(note, ours.note), 1);
        QCOMPARE(occurrences(note, theirs.note), 1);
        QVERIFY(!first.kept.find(id) && !second.kept.find(id));
    }

    // On a table without transactions a statement commits as it runs: one
    // whose answer was lost may have landed, and the row decides, for a
    // result and for a done mark (whose reopening by another writer at the
    // cut stands).
    void aTableWithoutTransactionsLosesNoAnswer_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("cut");
        for (const char* engine : {"MyISAM", "Aria"}) {
            for (const auto& [cut, name] : {std::pair{Relay::Cut::AfterCommit, "answer lost"},
                                            std::pair{Relay::Cut::WhileRunning, "cut while running"}})
                QTest::addRow("%s, %s", engine, name) << QString::fromLatin1(engine) << int(cut);
        }
    }
    void aTableWithoutTransactionsLosesNoAnswer()
    {
        QFETCH(QString, engine);
        QFETCH(int, cut);
        exec(counsellingDb(), QStringLiteral("ALTER TABLE admit ENGINE=%1").arg(engine));
        const ServerChange back([] { exec(counsellingDb(), QStringLiteral("ALTER TABLE admit ENGINE=InnoDB")); });
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        QStringList wrong;
        for (int round = 0; round < 5; ++round) {
            const qint64 id = addCall(kBefore);
            const QString words = QStringLiteral("메모 %1").arg(round);
            w.Q1.refresh();
            relay.arm(Relay::Cut(cut), QByteArrayLiteral("UPDATE admit SET result2"));
            const WriteOutcome told = w.write(id, {.note = words, .choice = 2});
            QVERIFY(relay.cutDone());
            if (told.kind != Kind::Written || occurrences(stored(id, "note"), words) != 1 || w.kept.find(id))
                wrong << QStringLiteral("result: told %1, note %2").arg(int(told.kind)).arg(stored(id, "note"));

            relay.arm(Relay::Cut(cut), QByteArrayLiteral("UPDATE admit SET done"));
            relay.onCut([id] {
                Connection other;
                other.connect(asFixture(ConnectionProfile::counselling(kCounsellingHost)));
                other.execute(
                    QStringLiteral("UPDATE admit SET result2=3,done=0,note=CONCAT(note,'/다시 엶') WHERE Id=%1")
                        .arg(id));
            });
            const WriteOutcome marked = w.writer.markDone(id);
            relay.waitForAction();
            QVERIFY(relay.cutDone());
            // Landed before the reopening or not, the reopening came last.
            if (stored(id, "done") != u"0" || (marked.kind != Kind::Undecided && marked.kind != Kind::Written))
                wrong << QStringLiteral("done mark: told %1, done %2").arg(int(marked.kind)).arg(stored(id, "done"));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", ")));
    }

    // The offered entry is cancelled or corrected while another copy's slow
    // append holds the row longer than the server lets a lock wait: whether
    // it landed cannot be read, so nothing is dropped, the correction is
    // written down rather than sent beside it, and that is said.
    void anOfferedEntryReplacedWhenTheRowCannotBeRead_data() { correctedOrCancelled(); }
    void anOfferedEntryReplacedWhenTheRowCannotBeRead()
    {
        QFETCH(bool, cancel);
        const ServerChange restarted = counsellingRestartedWith({QStringLiteral("--innodb-lock-wait-timeout=1")});
        const qint64 id = addCall(kBefore);
        Window first;
        Window second;
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            QCOMPARE(first.write(id, {.note = QStringLiteral("원래 메모"), .choice = 3}).kind, Kind::NotWritten);
        }
        const ServerChange slow = slowAppends();
        std::future<WriteOutcome> firstWrite;
        const ResultEntry correction{.note = QStringLiteral("고친 메모"), .choice = 3};
        const WriteOutcome secondTold = second.write(id, [&](const Offered& shown) {
            firstWrite = std::async(std::launch::async, [&] { return first.write(id, confirmOffered()); });
            [&] { QVERIFY(anAppendSleeps()); }();
            return cancel ? CallWriter::Answer{Ending::Cancelled, shown->entry}
                          : CallWriter::Answer{Ending::Confirmed, correction};
        });
        QCOMPARE(firstWrite.get().kind, Kind::Written);
        QCOMPARE(secondTold.kind, Kind::NotOpened);
        QVERIFY(secondTold.reason.contains(QStringLiteral("Lock wait timeout")));
        QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/원래 메모"));
        if (!cancel) {
            QVERIFY(secondTold.recovered.path);
            QVERIFY(readFile(*secondTold.recovered.path).contains(correction.note.toUtf8()));
        }
        // Its next press finds the original saved, and nothing else is sent.
        std::optional<ResultEntry> offered;
        (void)second.write(id, confirmOffered(&offered));
        QVERIFY(!offered);
        QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/원래 메모"));
    }

    // Two copies offer one kept entry; the second's counsellor confirms it
    // and it lands (and leaves the files) while the first's dialog is open;
    // then the first's counsellor confirms it too: it is not sent again.
    void anOfferedEntryAnotherCopyLandedMeanwhileIsNotSentAgain()
    {
        const qint64 id = addCall(kBefore);
        Window first;
        Window second;
        const ResultEntry entry{.note = QStringLiteral("한 번만"), .choice = 2};
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            QCOMPARE(first.write(id, entry).kind, Kind::NotWritten);
        }
        WriteOutcome secondTold;
        const WriteOutcome firstTold = first.write(id, [&](const Offered& shown) {
            secondTold = second.write(id, confirmOffered());
            return CallWriter::Answer{Ending::Confirmed, entryOf(shown).value_or(ResultEntry{})};
        });
        QCOMPARE(secondTold.kind, Kind::Written);
        QVERIFY(firstTold.kind == Kind::HandledElsewhere || firstTold.kind == Kind::Written);
        QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/한 번만"));
        QVERIFY(!first.kept.find(id) && !second.kept.find(id));
    }

    void twoCopiesOfferingOneKeptEntryWriteItOnce()
    {
        const qint64 id = addCall(kBefore);
        Window first;
        Window second; // started in the same folder
        {
            const ServerChange refusing = refuseUpdatesOf(id);
            QCOMPARE(first.write(id, {.note = QStringLiteral("남긴 메모"), .choice = 3}).kind, Kind::NotWritten);
        }
        // Both confirm what they are offered, the second while the first's
        // append still waits on a row lock another session holds.
        std::thread holder = holdRow(id, std::chrono::milliseconds(1500));
        std::future<WriteOutcome> firstWrite =
            std::async(std::launch::async, [&] { return first.write(id, confirmOffered()); });
        QVERIFY(runningWrites(1));
        const WriteOutcome secondWrite = second.write(id, confirmOffered());
        holder.join();
        QCOMPARE(firstWrite.get().kind, Kind::Written);
        // The second finds it landed, or, where the first dropped it before the
        // second read the files, handled by the other copy.
        QVERIFY(secondWrite.kind == Kind::Written || secondWrite.kind == Kind::AlreadyWritten
                || secondWrite.kind == Kind::HandledElsewhere);
        QCOMPARE(stored(id, "note"), kBefore + QStringLiteral("/남긴 메모"));
        QVERIFY(!first.kept.find(id) && !second.kept.find(id));
    }

    void aStatementStillRunningWhenTheConnectionGoesLandsOnce_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("a short note") << QStringLiteral("한 번");
        // Far longer than a process list shows, in Korean.
        QTest::newRow("40,000 Korean characters") << QString(40'000, u'가');
    }
    void aStatementStillRunningWhenTheConnectionGoesLandsOnce()
    {
        QFETCH(QString, words);
        const qint64 id = addCall(kBefore);
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        // The append waits on a row lock when its connection goes; the server
        // goes on with it and commits once the lock is free, and so it may
        // the one sent again.
        std::thread holder = holdRow(id, std::chrono::milliseconds(2000));
        relay.arm(Relay::Cut::WhileRunning);
        const WriteOutcome told = w.write(id, {.note = words, .choice = 1});
        holder.join();
        QVERIFY(relay.cutDone());
        QCOMPARE(told.kind, Kind::Written);
        QVERIFY(runningWrites(0));
        QCOMPARE(stored(id, "note"), kBefore + u'/' + words);
        QVERIFY(!w.kept.find(id));
    }

    void aCallThatLeftTheListIsWrittenByItsId()
    {
        // The call holds an earlier entry with the same words; under the
        // dialog it is finished elsewhere and the list's re-read drops it.
        const qint64 id = addCall(QStringLiteral("/부재중"));
        Relay relay(kRelayHost, kCounsellingHost);
        Window w(QStringLiteral("C01"), folder.path(), kRelayHost);
        bool leftTheList = false;
        const WriteOutcome told = w.write(id, [&](const Offered&) {
            exec(counsellingDb(), QStringLiteral("UPDATE admit SET done=1,result2=4 WHERE Id=%1").arg(id));
            w.Q1.refresh();
            leftTheList = !w.Q1.lists(id);
            relay.arm(Relay::Cut::BeforeQuery);
            return CallWriter::Answer{Ending::Confirmed, {.note = QStringLiteral("부재중"), .choice = 4}};
        });
        QVERIFY(leftTheList);
        QVERIFY(relay.cutDone());
        // The earlier entry is not taken for this one.
        QCOMPARE(told.kind, Kind::Written);
        QCOMPARE(stored(id, "note"), QStringLiteral("/부재중/부재중"));
    }

    void aStaleOfferCancelledLeavesTheNewerEntry()
    {
        const qint64 id = addCall();
        Window first;
        Window second;
        const ServerChange refusing = refuseUpdatesOf(id);
        QCOMPARE(first.write(id, {.note = QStringLiteral("처음"), .choice = 1}).kind, Kind::NotWritten);
        // While the first copy offers it, the other copy writes a newer entry,
        // which is kept in its place; then the first copy's dialog is cancelled.
        const WriteOutcome cancelled = first.write(id, [&](const std::optional<CallWriter::Offer>& offered) {
            [&] { QCOMPARE(offered->entry.note, QStringLiteral("처음")); }();
            [&] {
                QCOMPARE(second.write(id, {.note = QStringLiteral("고친 것"), .choice = 2}).kind, Kind::NotWritten);
            }();
            return CallWriter::Answer{Ending::Cancelled, offered->entry};
        });
        // The other copy corrected it: said so, and its correction stays.
        QCOMPARE(cancelled.kind, Kind::HandledElsewhere);
        const std::optional<KeptEntry> left = second.kept.find(id);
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
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-then-wait"), folder.path(),
                                                                QString::number(id), QStringLiteral("죽기 직전 메모")});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForReadyRead(30000));
        QCOMPARE(program.readLine().trimmed(), QByteArray::number(int(Kind::NotWritten)));
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);

        Window again;
        const std::optional<KeptEntry> kept = again.kept.find(id);
        QVERIFY(kept);
        QCOMPARE(kept->entry, (ResultEntry{.note = QStringLiteral("죽기 직전 메모"), .choice = 2, .done = false}));
    }

    void updateOfAVanishedCall()
    {
        const qint64 id = addCall();
        Window w;
        exec(counsellingDb(), QStringLiteral("DELETE FROM admit WHERE Id=%1").arg(id));
        QCOMPARE(w.writer.markDone(id).kind, Kind::CallGone);
        const WriteOutcome told = w.writer.enterResult(id, confirm({.note = QStringLiteral("메모"), .choice = 1}));
        QCOMPARE(told.kind, Kind::CallGone);
        QCOMPARE(told.recovered.path, folder.filePath(QStringLiteral("OrvaneViewer.recovered.txt")));
        QVERIFY(QString::fromUtf8(readFile(*told.recovered.path)).contains(QStringLiteral("\r\n메모\r\n")));
        QCOMPARE(w.Q1.recordCount(), 0);
        QVERIFY(!w.kept.find(id)); // handed over, not kept for ever
    }
};

// The program run that the tests kill: 결과입력 on call ID with NOTE in
// FOLDER, the outcome's kind printed, then nothing until it is killed.
int writeThenWait(const QString& workingFolder, qint64 id, const QString& note)
{
    Window w(QStringLiteral("C01"), workingFolder);
    const WriteOutcome outcome = w.write(id, {.note = note, .choice = 2});
    std::printf("%d\n", int(outcome.kind));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--write-then-wait") == 0)
        return writeThenWait(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong(),
                             QString::fromLocal8Bit(argv[4]));
    tst_callwriter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_callwriter.moc"
