// The counselling server as a Galera cluster of three nodes behind HAProxy,
// which cluster.sh starts in a network namespace of the test's own: the
// program's list and write path through the proxy, reads on one node that
// see a write committed through another, the node in use killed between
// re-reads and while a write waits on a row lock, and a node that rejoins
// holding the same calls as the others. The tests run in this order; the
// cluster carries over from one to the next.
#include "core/calls/CallListQuery.h"
#include "core/calls/CallWriter.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"
#include "support/Relay.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

using Kind = WriteOutcome::Kind;
using Ending = CallWriter::Answer::Ending;

QTemporaryDir folder;

QString keptPath()
{
    return folder.filePath(QStringLiteral("OrvaneViewer.kept"));
}

qint64 addCall(const QString& note, const QString& counsellor = QStringLiteral("C01"))
{
    Connection& db = counsellingDb();
    return insert(db, QStringLiteral("INSERT INTO admit(uCode,done,note) VALUES('%1',0,'%2')")
                          .arg(db.escape(counsellor), db.escape(note)));
}

// A session of the program's own on one node, past the proxy.
std::unique_ptr<Connection> nodeSession(int node)
{
    auto session = std::make_unique<Connection>();
    session->connect(ConnectionProfile::counselling(clusterNodeHost(node)));
    return session;
}

// The node a session reached (1 to 3).
int nodeOf(Connection& session)
{
    const QString name = scalar(session, QStringLiteral("SELECT @@wsrep_node_name"));
    return name.startsWith(u"node") ? name.mid(4).toInt() : 0;
}

bool nodeAnswers(int node)
{
    try {
        (void)nodeSession(node);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

QString storedOn(int node, qint64 id)
{
    return scalar(*nodeSession(node), QStringLiteral("SELECT IFNULL(note,'<NULL>') FROM admit WHERE Id=%1").arg(id));
}

// The main window's connection, list of unfinished calls and write path,
// as a program run of counsellor C01 has them, on `host`.
struct Window {
    explicit Window(const QString& host = kCounsellingHost)
        : kept(folder.path(), folder.filePath(QStringLiteral("state")), QStringLiteral("OrvaneViewer.kept"), host,
               QStringLiteral("C01")),
          writer(C1, Q1, kept)
    {
        C1.connect(ConnectionProfile::counselling(host));
        Q1.open(statements::list(C1, QStringLiteral("C01"), true));
        (void)kept.load();
    }
    // 결과입력 on call `id`, made current first, confirming `entry`, or with
    // none what the dialog offers.
    WriteOutcome write(qint64 id, const std::optional<ResultEntry>& entry = std::nullopt)
    {
        for (int row = 0; row < Q1.recordCount(); ++row) {
            if (Q1.idAt(row) == id)
                Q1.setRecNo(row + 1);
        }
        return writer.enterResult(id, [&](const std::optional<CallWriter::Offer>& offered) {
            return CallWriter::Answer{Ending::Confirmed, entry ? *entry : offered ? offered->entry : ResultEntry{}};
        });
    }
    Connection C1;
    CallListQuery Q1{C1};
    KeptEntries kept;
    CallWriter writer;
};

// A shell command with the cluster's control script as $0, running beside
// the test while the test waits on a statement.
void startBeside(QProcess& process, const QString& command, const QStringList& arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral("-c"), command, qEnvironmentVariable("ORVANE_CLUSTER")} + arguments);
    QVERIFY(process.waitForStarted());
}

void finished(QProcess& process)
{
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class tst_cluster : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Its proxy takes the counselling server's address: never where the
        // other tests use that server.
        if (qEnvironmentVariable("ORVANE_TEST_NAMESPACE") != QLatin1String("1")
            || qEnvironmentVariable("ORVANE_CLUSTER").isEmpty())
            QSKIP("runs only through tests/cluster/cluster.sh, in a network namespace of its own");
    }

    void init()
    {
        clearCounselling();
        QFile::remove(keptPath());
    }

    void listAndWritesThroughTheProxy()
    {
        const std::array<qint64, 3> ids = {addCall(QStringLiteral("/첫")), addCall(QStringLiteral("/둘")),
                                           addCall(QStringLiteral("/셋"))};
        addCall(QString(), QStringLiteral("C02"));
        // Every node hands out Ids of its own: they leave gaps.
        QVERIFY(ids[1] - ids[0] > 1);

        Window w;
        QCOMPARE(nodeOf(w.C1), 1); // the proxy's first node takes the connections
        QCOMPARE(w.Q1.recordCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(w.Q1.idAt(row), ids[std::size_t(row)]);
            QVERIFY(w.Q1.lists(ids[std::size_t(row)]));
        }

        w.Q1.setRecNo(2);
        QCOMPARE(w.write(ids[1], ResultEntry{.note = QStringLiteral("재통화 약속"), .choice = 2}).kind, Kind::Written);
        QVERIFY(!w.kept.find(ids[1]));
        QCOMPARE(w.Q1.integer(u"Id"), ids[1]);
        QCOMPARE(w.Q1.text(u"note"), QStringLiteral("/둘/재통화 약속"));
        QCOMPARE(w.writer.markDone(ids[2]).kind, Kind::Written);
        QCOMPARE(w.Q1.recordCount(), 2);
        QVERIFY(!w.Q1.lists(ids[2]));
        // Every node holds the write.
        for (int node = 1; node <= 3; ++node)
            QCOMPARE(storedOn(node, ids[1]), QStringLiteral("/둘/재통화 약속"));
    }

    void aReadOnAnotherNodeSeesTheCommittedWrite()
    {
        const qint64 id = addCall(QStringLiteral("/앞"));
        Window onFirst(clusterNodeHost(1));
        Window onSecond(clusterNodeHost(2));
        const std::unique_ptr<Connection> behind = nodeSession(2);
        exec(*behind, QStringLiteral("SET SESSION wsrep_sync_wait=0"));

        // The second node stops applying the cluster's writes for a while
        // (a node that lags behind), and catches up afterwards.
        QProcess lock;
        startBeside(
            lock, QStringLiteral("exec \"$0\" sql 2 -e 'FLUSH TABLES WITH READ LOCK; SELECT SLEEP(4); UNLOCK TABLES'"),
            {});
        // Should a check fail, the node still catches up before the next test.
        const auto caughtUp = qScopeGuard([&] { lock.waitForFinished(30000); });
        const auto lagging = [&] {
            return scalar(*behind, QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                                  "WHERE VARIABLE_NAME='WSREP_LOCAL_STATE_COMMENT'"))
                   != u"Synced";
        };
        QTRY_VERIFY_WITH_TIMEOUT(lagging(), 10000);

        QCOMPARE(onFirst.write(id, ResultEntry{.note = QStringLiteral("다른 노드에서"), .choice = 1}).kind,
                 Kind::Written);
        // A session that does not wait for the cluster reads the old note there...
        QCOMPARE(scalar(*behind, QStringLiteral("SELECT note FROM admit WHERE Id=%1").arg(id)), QStringLiteral("/앞"));
        // ... the program's re-read waits and sees the write.
        onSecond.Q1.refresh();
        QCOMPARE(onSecond.Q1.text(u"note"), QStringLiteral("/앞/다른 노드에서"));
        finished(lock);
    }

    void nodeInUseKilledBetweenReReads()
    {
        const qint64 first = addCall(QStringLiteral("/하나"));
        const qint64 current = addCall(QStringLiteral("/둘"));
        Window w;
        w.Q1.setRecNo(2);
        const int node = nodeOf(w.C1);
        QCOMPARE(node, 1);

        clusterControl(QStringLiteral("kill"), node);
        // The window's first re-read after it finds the connection gone and
        // has the list back from the next node: no message for the counsellor.
        w.Q1.refresh();
        QCOMPARE(w.Q1.recordCount(), 2);
        QCOMPARE(w.Q1.idAt(0), first);
        QCOMPARE(w.Q1.integer(u"Id"), current);
        // One of the nodes standing by: the first of them, unless it is not
        // Synced yet after the last test's lock, when the proxy skips it.
        QVERIFY(nodeOf(w.C1) != node);
        // The cluster without it takes writes.
        QCOMPARE(w.writer.markDone(first).kind, Kind::Written);
        QCOMPARE(w.Q1.recordCount(), 1);

        // Back with what it missed; two of three nodes must stay up for the
        // next test to kill one.
        clusterControl(QStringLiteral("rejoin"), node);
        QCOMPARE(scalar(*nodeSession(node), QStringLiteral("SELECT done FROM admit WHERE Id=%1").arg(first)),
                 QStringLiteral("1"));
    }

    void nodeInUseKilledWhileAWriteWaitsOnARowLock()
    {
        const qint64 id = addCall(QStringLiteral("/앞"));
        Window w;
        const int node = nodeOf(w.C1);
        QVERIFY(node > 0);
        // Another counsellor's session holds the call's row on the same node.
        Connection holder;
        holder.connect(asFixture(ConnectionProfile::counselling(clusterNodeHost(node))));
        exec(holder, QStringLiteral("START TRANSACTION"));
        exec(holder, QStringLiteral("UPDATE admit SET infor1='잠금' WHERE Id=%1").arg(id));

        // Once the program's write waits on that lock (its locked read of the
        // row), the node dies.
        QProcess killer;
        startBeside(killer,
                    QStringLiteral("for i in $(seq 400); do "
                                   "n=$(\"$0\" sql \"$1\" -N -e \"SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                   "WHERE INFO LIKE 'SELECT note,%FOR UPDATE%'\"); "
                                   "[ \"$n\" = 1 ] && exec \"$0\" kill \"$1\"; sleep 0.05; done; exit 1"),
                    {QString::number(node)});
        // The fixture's session dies with the node, also when a check fails.
        const auto fixturesGone = qScopeGuard([&] {
            killer.waitForFinished(30000);
            disconnectFixtures();
        });
        const ResultEntry entry{.note = QStringLiteral("잠긴 동안 쓴 메모"), .choice = 3};
        // The lost answer is decided on the next node, where the holder's
        // change died with the node: the append is sent again there and
        // lands. Only when the connect right after the cut met the dying
        // node still taking connections is it not known yet.
        const WriteOutcome told = w.write(id, entry);
        QVERIFY2(told.kind == Kind::Written || told.kind == Kind::NotKnown, qPrintable(told.reason));
        finished(killer);
        disconnectFixtures();
        if (told.kind == Kind::NotKnown) {
            // The next 결과입력 offers it again; confirmed, it lands once.
            QVERIFY(w.kept.find(id));
            const WriteOutcome again = w.write(id);
            QVERIFY2(again.kind == Kind::Written, qPrintable(QString::number(int(again.kind)) + u' ' + again.reason));
        }
        QVERIFY(!w.kept.find(id));
        QCOMPARE(stored(id, "note"), QStringLiteral("/앞/잠긴 동안 쓴 메모"));
        QCOMPARE(stored(id, "infor1"), QStringLiteral("<NULL>")); // the holder's open change died with the node
    }

    void lostAnswerInFrontOfTheProxyIsDecidedFromTheRow_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("committed"); // else the statement never reached the proxy
        QTest::newRow("result, answer lost after the commit") << false << true;
        QTest::newRow("result, statement lost on its way") << false << false;
        QTest::newRow("done mark, answer lost after the commit") << true << true;
        QTest::newRow("done mark, statement lost on its way") << true << false;
    }
    void lostAnswerInFrontOfTheProxyIsDecidedFromTheRow()
    {
        QFETCH(bool, done);
        QFETCH(bool, committed);
        // A relay between the program and the proxy, as a VPN or a second
        // proxy would stand; the nodes' own reads check what landed.
        Relay relay(kRelayHost, kCounsellingHost);
        for (int round = 0; round < 5; ++round) {
            const qint64 id = addCall(QStringLiteral("/전"));
            Window w(kRelayHost);
            const QString note = QStringLiteral("메모 %1").arg(round);
            relay.arm(committed ? Relay::Cut::AfterCommit : Relay::Cut::BeforeQuery);
            // Decided from the call's row read through the proxy: sent again
            // where it had not landed, never twice.
            const WriteOutcome told =
                done ? w.writer.markDone(id) : w.write(id, ResultEntry{.note = note, .choice = 2});
            QCOMPARE(told.kind, Kind::Written);
            QVERIFY(relay.cutDone());
            // On every node that is up (the one killed before is down).
            for (int node = 1; node <= 3; ++node) {
                if (!nodeAnswers(node))
                    continue;
                if (done)
                    QCOMPARE(scalar(*nodeSession(node), QStringLiteral("SELECT done FROM admit WHERE Id=%1").arg(id)),
                             QStringLiteral("1"));
                else
                    QCOMPARE(storedOn(node, id), QStringLiteral("/전/") + note); // once
            }
            QVERIFY(!w.kept.find(id));
        }
    }

    void aNodeThatRejoinsHoldsTheSameCalls()
    {
        int down = 0;
        for (int node = 1; node <= 3 && !down; ++node)
            down = nodeAnswers(node) ? 0 : node;
        if (!down) {
            down = 3;
            clusterControl(QStringLiteral("kill"), down);
        }
        // Written while the node is down: inserts, a result and a done mark.
        const qint64 a = addCall(QStringLiteral("/가"));
        const qint64 b = addCall(QStringLiteral("/나"));
        {
            Window w;
            QCOMPARE(w.write(a, ResultEntry{.note = QStringLiteral("없는 동안"), .choice = 4, .done = true}).kind,
                     Kind::Written);
            QCOMPARE(w.writer.markDone(b).kind, Kind::Written);
        }

        clusterControl(QStringLiteral("rejoin"), down);
        QString checksum;
        for (int node = 1; node <= 3; ++node) {
            const std::unique_ptr<Connection> session = nodeSession(node);
            QCOMPARE(scalar(*session, QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                                     "WHERE VARIABLE_NAME='WSREP_CLUSTER_SIZE'")),
                     QStringLiteral("3"));
            // A read first: it waits until the node has applied everything.
            QCOMPARE(scalar(*session, QStringLiteral("SELECT note FROM admit WHERE Id=%1").arg(a)),
                     QStringLiteral("/가/없는 동안"));
            const ResultSet answer = session->query(QStringLiteral("CHECKSUM TABLE admit"));
            const QString sum = answer.text(0, 1);
            QVERIFY(!sum.isEmpty());
            if (node == 1)
                checksum = sum;
            QCOMPARE(sum, checksum);
        }
    }
};

QTEST_GUILESS_MAIN(tst_cluster)
#include "tst_cluster.moc"
