/*
 * Gives the tests two shared database sessions, one to the directory server and one to the
 * counselling server, both opened under the tests' own account and connected on first use. The
 * helpers run SQL through them, seed and empty the tables, and read single values back.
 * serverControl and clusterControl drop both sessions after their tool succeeds, so the next call
 * reconnects. Each reversible change returns a ServerChange whose undo closure runs once, either
 * on undo() or when the object is destroyed.
 */
#include "support/TestDb.h"

#include <QProcess>
#include <QTest>

namespace orvane::test {
namespace {

// Connects only when the session is not live, so the first call, and any call after
// disconnectFixtures, opens a session while later calls reuse it.
Connection& connected(Connection& db, const ConnectionProfile& profile)
{
    if (!db.isConnected())
        db.connect(profile);
    return db;
}

// Process-wide sessions that stay unconnected until directoryDb or counsellingDb first asks for
// them.
Connection directoryFixture;
Connection counsellingFixture;

} // namespace

// Takes the profile by value and replaces only the account and password, so the caller's profile
// is left as it was.
ConnectionProfile asFixture(ConnectionProfile profile)
{
    profile.account = QString::fromLatin1(fixtureAccount::name);
    profile.password = QString::fromLatin1(fixtureAccount::password);
    return profile;
}

Connection& directoryDb()
{
    return connected(directoryFixture, asFixture(ConnectionProfile::directory()));
}

Connection& counsellingDb()
{
    return connected(counsellingFixture, asFixture(ConnectionProfile::counselling(kCounsellingHost)));
}

void exec(Connection& db, const QString& sql)
{
    db.execute(sql);
}

QString scalar(Connection& db, const QString& sql)
{
    const ResultSet answer = db.query(sql);
    // No rows gives a null QString rather than an error, so a query that matches nothing makes
    // insert and otherConnections read 0 through toLongLong or toInt.
    return answer.rowCount() > 0 ? answer.text(0, 0) : QString();
}

qint64 insert(Connection& db, const QString& sql)
{
    db.execute(sql);
    // The SELECT runs on the same db as the INSERT, because the server keeps LAST_INSERT_ID per
    // session.
    return scalar(db, QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
}

QString stored(qint64 id, const char* column)
{
    // The column name is pasted into the SQL as it stands. A missing row gives a null string, an
    // empty column gives an empty string, and a NULL column gives "<NULL>", so the three cases can
    // be told apart.
    return scalar(
        counsellingDb(),
        QStringLiteral("SELECT IFNULL(%1,'<NULL>') FROM admit WHERE Id=%2").arg(QLatin1String(column)).arg(id));
}

void clearDirectory()
{
    for (const char* table : {"manager", "server"})
        exec(directoryDb(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

void clearCounselling()
{
    for (const char* table : {"admit", "user", "user2", "result", "result2"})
        exec(counsellingDb(), QStringLiteral("TRUNCATE TABLE `%1`").arg(QLatin1String(table)));
}

void addManager(const QString& user, const QString& password, const QString& scode, const QString& ip)
{
    Connection& db = directoryDb();
    exec(db, QStringLiteral("INSERT INTO manager(user,password,scode) VALUES('%1','%2','%3')")
                 .arg(db.escape(user), db.escape(password), db.escape(scode)));
    // Only a null ip skips the server row. An empty but non-null string still inserts a server row
    // with an empty address.
    if (!ip.isNull())
        exec(db, QStringLiteral("INSERT INTO server(scode,ip,company) VALUES('%1','%2','상담센터')")
                     .arg(db.escape(scode), db.escape(ip)));
}

void addCounsellor(const QString& ucode, const QString& name, const QString& phone)
{
    Connection& db = counsellingDb();
    exec(db, QStringLiteral("INSERT INTO user2(ucode,name,phone) VALUES('%1','%2','%3')")
                 .arg(db.escape(ucode), db.escape(name), db.escape(phone)));
}

int otherConnections(Connection& db)
{
    // The server ends a closed session's thread shortly after the client goes.
    int count = 0;
    // Polls up to 50 times, 20 ms apart, and returns the last count it saw. A nonzero result
    // therefore means the sessions outlasted about a second of waiting.
    for (int attempt = 0; attempt < 50; ++attempt) {
        count = scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                          "WHERE USER='%1' AND ID<>CONNECTION_ID()")
                               .arg(QLatin1String(servers::counsellingAccount)))
                    .toInt();
        if (count == 0)
            break;
        // qWait keeps processing events while it waits.
        QTest::qWait(20);
    }
    return count;
}

void serverControl(const QString& action, const QString& server, const QStringList& serverOptions)
{
    const QString dbctl = qEnvironmentVariable("ORVANE_DBCTL");
    // On failure QVERIFY2 records the failure and returns from this function, so no process is
    // started and the sessions are kept.
    QVERIFY2(!dbctl.isEmpty(), "ORVANE_DBCTL is not set: run the tests through scripts/test");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(dbctl, QStringList{action, server} + serverOptions);
    // Allows the tool 120 seconds, and the test fails when it overruns.
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    // The fixture's own sessions ended with the server: connect afresh.
    disconnectFixtures();
}

void disconnectFixtures()
{
    directoryFixture.disconnect();
    counsellingFixture.disconnect();
}

ServerChange::~ServerChange()
{
    try {
        undo();
    } catch (const std::exception& error) {
        qWarning("could not undo a change of the test server: %s", error.what());
    }
}

void ServerChange::undo()
{
    // std::exchange empties m_undo before the closure runs. A second undo(), the destructor after
    // an explicit undo, or a moved-from object therefore does nothing, even when the closure
    // throws.
    if (const std::function<void()> undo = std::exchange(m_undo, {}))
        undo();
}

ServerChange refuseUpdatesOf(qint64 id)
{
    exec(counsellingDb(), QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON admit FOR EACH ROW "
                                         "IF OLD.Id = %1 THEN SIGNAL SQLSTATE '45000' "
                                         "SET MESSAGE_TEXT = '갱신 거부'; END IF")
                              .arg(id));
    // The trigger name is fixed, so only one such change can live at a time. IF EXISTS lets the
    // undo succeed even if the trigger is already gone.
    return ServerChange([] { exec(counsellingDb(), QStringLiteral("DROP TRIGGER IF EXISTS refuse_update")); });
}

ServerChange tableAway(const QString& table)
{
    exec(counsellingDb(), QStringLiteral("RENAME TABLE %1 TO %1_away").arg(table));
    // The closure captures the table name by value, so the undo works after the caller's string is
    // gone.
    return ServerChange([table] { exec(counsellingDb(), QStringLiteral("RENAME TABLE %1_away TO %1").arg(table)); });
}

ServerChange counsellingRestartedWith(const QStringList& serverOptions)
{
    serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
    serverControl(QStringLiteral("start"), QStringLiteral("counselling"), serverOptions);
    // The undo restarts the server without the extra options, and each serverControl call also
    // drops the fixture sessions.
    return ServerChange([] {
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"));
    });
}

QString clusterNodeHost(int node)
{
    const char* const hosts[] = {addresses::clusterNode1, addresses::clusterNode2, addresses::clusterNode3};
    Q_ASSERT(node >= 1 && node <= 3);
    // Nodes are numbered from 1, so node 1 reads hosts[0].
    return QString::fromLatin1(hosts[node - 1]);
}

void clusterControl(const QString& action, int node)
{
    const QString cluster = qEnvironmentVariable("ORVANE_CLUSTER");
    QVERIFY2(!cluster.isEmpty(), "ORVANE_CLUSTER is not set: run the cluster tests through tests/cluster/cluster.sh");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(cluster, {action, QString::number(node)});
    // Allows the cluster tool 180 seconds.
    QVERIFY(process.waitForFinished(180000));
    QCOMPARE(process.exitCode(), 0);
    // A session on a killed node is gone, even if nothing noticed yet.
    disconnectFixtures();
}

} // namespace orvane::test
