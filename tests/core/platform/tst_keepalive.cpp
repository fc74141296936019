// Keep-alive on the server connections, against real servers in a network
// namespace of the test's own (keepalive.sh makes it and starts both servers
// there): once nothing comes back from the counselling server any more, a
// statement waiting for its answer and one sent after the loss both end as a
// lost connection within about a minute, while a live server that works on a
// statement for longer than that is still waited for.
#include "core/data/Connection.h"
#include "core/data/ConnectionProfile.h"
#include "core/data/DbError.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTest>

#include <mysql.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace orvane;
using namespace orvane::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kWaiting[] = "SELECT SLEEP(600)"; // on the counselling server, whose answers then stop
constexpr char kSlow[] = "SELECT SLEEP(75)";     // on the directory server, which stays reachable
constexpr auto kLimit = std::chrono::seconds(100);

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Whether the server of `profile` is running `statement`. Asked through the
// client library directly: the program's text converters are not made for
// two threads at once, so a thread sends through a Connection only once the
// statement before it has been seen on its server.
bool serverRuns(const ConnectionProfile& profile, const char* statement)
{
    const std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql_init(nullptr), &mysql_close);
    const unsigned int tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(handle.get(), MYSQL_OPT_PROTOCOL, &tcp);
    // As the tests' own account, which sees every session's statement.
    const ConnectionProfile fixture = asFixture(profile);
    if (!mysql_real_connect(handle.get(), fixture.host.toLatin1().constData(), fixture.account.toLatin1().constData(),
                            fixture.password.toLatin1().constData(), nullptr, ConnectionProfile::port, nullptr, 0))
        return false;
    const QByteArray sql =
        QByteArrayLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO='") + statement + '\'';
    if (mysql_query(handle.get(), sql.constData()) != 0)
        return false;
    const std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(handle.get()),
                                                                          &mysql_free_result);
    const MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
    return row && row[0] && QByteArrayView(row[0]) == "1";
}

// A network namespace made for the test has its loopback and nothing else.
bool onlyLoopback()
{
    QFile devices(QStringLiteral("/proc/net/dev"));
    if (!devices.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = devices.readAll().split('\n');
    // Two heading lines, then "name: counters" for each interface.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray name = lines[i].split(':').first().trimmed();
        if (!name.isEmpty() && name != "lo")
            return false;
    }
    return true;
}

bool waitUntilRuns(const ConnectionProfile& profile, const char* statement)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (serverRuns(profile, statement))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// What one statement came to.
struct Outcome {
    Clock::time_point end;
    QString answer;
    bool failed = false;
    bool lost = false;
    unsigned int code = 0;
    QString text;
};

Outcome run(Connection& db, const char* statement)
{
    Outcome outcome;
    try {
        outcome.answer = scalar(db, QString::fromLatin1(statement));
    } catch (const DbError& error) {
        outcome.failed = true;
        outcome.lost = error.connectionLost();
        outcome.code = error.code();
        outcome.text = error.text();
    } catch (const std::exception& error) {
        outcome.failed = true;
        outcome.text = QString::fromUtf8(error.what());
    }
    outcome.end = Clock::now();
    return outcome;
}

} // namespace

class tst_keepalive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // It cuts the way back from the counselling server: never where other
        // tests or programs use the servers.
        if (qEnvironmentVariable("ORVANE_TEST_NAMESPACE") != QLatin1String("1") || !onlyLoopback())
            QSKIP("runs only through tests/core/platform/keepalive.sh, in a network namespace of its own");
    }

    void silentServerIsLostLiveServerWaitedFor()
    {
        const ConnectionProfile counselling = ConnectionProfile::counselling(kCounsellingHost);
        const ConnectionProfile directory = ConnectionProfile::directory();
        Connection& waiting = counsellingDb();
        Connection late;
        late.connect(counselling);
        Connection& slow = directoryDb();
        for (Connection* db : {&waiting, &late, &slow})
            QCOMPARE(scalar(*db, QStringLiteral("SELECT 1")), QStringLiteral("1"));

        Outcome slowOutcome;
        const Clock::time_point slowStart = Clock::now();
        std::thread slowThread([&] { slowOutcome = run(slow, kSlow); });
        auto joinSlow = qScopeGuard([&] { slowThread.join(); });
        QVERIFY(waitUntilRuns(directory, kSlow));

        // Once the waiting statement is on the server, everything the server
        // sends from its address goes nowhere: for this side its machine has
        // vanished, while this side's own packets still leave as before. The
        // local table is looked up after the rule that drops them.
        bool seenWaiting = false;
        int cutStatus = -1;
        Clock::time_point cut;
        Outcome lateOutcome;
        std::thread cutThread([&] {
            seenWaiting = waitUntilRuns(counselling, kWaiting);
            cutStatus = std::system(QStringLiteral("ip rule add pref 100 lookup local && ip rule del pref 0 && "
                                                   "ip rule add pref 10 from %1 blackhole")
                                        .arg(kCounsellingHost)
                                        .toLatin1()
                                        .constData());
            cut = Clock::now();
            // Sent after the loss: never acknowledged, so no probes run for it.
            lateOutcome = run(late, "SELECT 1");
        });
        auto joinCut = qScopeGuard([&] { cutThread.join(); });

        const Outcome waitingOutcome = run(waiting, kWaiting);
        cutThread.join();
        joinCut.dismiss();
        slowThread.join();
        joinSlow.dismiss();

        QVERIFY(seenWaiting);
        QCOMPARE(cutStatus, 0);
        const std::pair<const char*, const Outcome*> lost[] = {{"waiting", &waitingOutcome},
                                                               {"sent late", &lateOutcome}};
        for (const auto& [name, outcome] : lost) {
            qInfo("%s statement: lost %.1f s after the cut, code %u, %s", name, seconds(outcome->end - cut),
                  outcome->code, qPrintable(outcome->text));
            QVERIFY2(outcome->failed, name);
            QVERIFY2(outcome->lost, qPrintable(outcome->text));
            QVERIFY2(outcome->end - cut < kLimit, name);
        }

        qInfo("live server answered after %.1f s", seconds(slowOutcome.end - slowStart));
        QVERIFY2(!slowOutcome.failed, qPrintable(slowOutcome.text));
        // SLEEP gives 0 when it ran its full time.
        QCOMPARE(slowOutcome.answer, QStringLiteral("0"));
        QVERIFY(slowOutcome.end - slowStart >= std::chrono::seconds(75));
    }
};

QTEST_GUILESS_MAIN(tst_keepalive)
#include "tst_keepalive.moc"
