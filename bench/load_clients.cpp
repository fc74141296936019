// A centre's signed-in programs against one counselling server, for
// scripts/load. Each simulated program is the program's own data layer, not
// a window: it starts as the main window does (the connection with the
// counselling profile, the result choices, the list of its own counsellor),
// then re-reads that list once a minute as the window's countdown does.
//
//   load_clients statement HOST UCODE
//       writes the list statement the window sends for UCODE, in the bytes
//       that go to the server
//   load_clients repeat HOST UCODE TIMES [SESSION_STATEMENT]
//       one program lists UCODE's calls TIMES times, after running
//       SESSION_STATEMENT on its connection (to change the session's
//       optimizer settings, say); prints median_ms=... and rows=...
//   load_clients step HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS [write]
//       K programs for the counsellors PREFIX0001 ... (four digits); all
//       start first and stay idle for IDLE_SECONDS, which gives the
//       server's own background work per second; then during one step of
//       SECONDS each program that got its connection re-reads its list
//       once, program i at i * SECONDS / K into the step, so the statements
//       come evenly at the real rate. Prints one line of key=value pairs:
//         k, connected        programs, and those whose connection was taken
//         refused             connections the server refused for its limit
//         failed              other failures (connecting or listing)
//         statements, rows    list statements answered, and their rows
//         median_ms           the re-read's latency: the list statement sent
//                             until its answer is read and in place
//         p99_ms              its 99th percentile, or the maximum under 100
//         tail                "p99" or "max", saying which
//         late_ms             the latest any statement started after its time
//         cpu_ms              server CPU (utime + stime of SERVER_PID) over
//                             the step
//         idle_cpu_ms_per_s   server CPU a second while all were idle
//         cpu_ms_per_list     the step's CPU less that idle share, per list
//                             statement
//         server_mb           the server's resident memory with all connected
//       With "write", each program also sends a result for the first call of
//       its list right after its re-read (the update statement alone, as
//       the write policy sends it), and the line adds
//         writes              updates answered
//         write_median_ms     their latency: sent until the server's answer
//         write_p99_ms        as p99_ms, with write_tail saying which
//   load_clients failover HOST PREFIX K NODE_PID
//       K programs start as in a step, then this process kills NODE_PID (the
//       cluster node the proxy sends them to) with SIGKILL and has every
//       program re-read its list, in turn and at once again after a failure
//       (10 ms between rounds), until each has its list back or 60 s have
//       passed. Prints:
//         k, connected        as in a step
//         first_ms            the node killed until the first re-read that
//                             succeeded
//         all_ms              ... until the last program had its list back
//         most_failures       the most failed re-reads of one program before
//                             its list was back (each one a message)
//         never               programs whose list did not come back
#include "core/AppError.h"
#include "core/calls/CallListQuery.h"
#include "core/data/Connection.h"
#include "core/data/ConnectionProfile.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"
#include "core/platform/TextCodec.h"

#include "TimedRuns.h"

#include <QCoreApplication>

#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <unistd.h>

using namespace orvane;

namespace {

using bench::Clock;

// Resident memory of a process in MB, from /proc; -1 when unreadable.
double residentMb(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

// utime + stime of a process in milliseconds, from /proc; -1 when unreadable.
double cpuMs(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    // The name in parentheses may hold spaces: fields are counted after it.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (char c : stat.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // Fields 14 and 15 of the whole line are the 12th and 13th after the name.
    if (fields.size() < 13)
        return -1;
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Program {
    QString ucode;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<CallListQuery> list;
};

int printStatement(const QString& host, const QString& ucode)
{
    Connection connection;
    connection.connect(ConnectionProfile::counselling(host));
    const QByteArray bytes = codec::toServer(statements::list(connection, ucode, true).text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}

int repeat(const QString& host, const QString& ucode, int times, const QString& sessionStatement)
{
    Connection connection;
    connection.connect(ConnectionProfile::counselling(host));
    if (!sessionStatement.isEmpty())
        connection.execute(sessionStatement);
    CallListQuery list(connection);
    const Statement statement = statements::list(connection, ucode, true);
    std::vector<double> latencies;
    for (int i = 0; i < times; ++i) {
        const auto sent = Clock::now();
        list.open(statement);
        latencies.push_back(bench::ms(sent, Clock::now()));
    }
    std::printf("median_ms=%.2f rows=%d\n", bench::median(latencies), list.recordCount());
    return 0;
}

// The nearest-rank tail: the 99th percentile from 100 values on, else the
// largest; sorts the values.
struct Tail {
    double ms = 0;
    const char* kind = "max";
};
Tail tailOf(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    if (values.size() < 100)
        return {values.back(), "max"};
    return {values[std::size_t(std::ceil(0.99 * double(values.size()))) - 1], "p99"};
}

// K programs for the counsellors PREFIX0001 ..., started as the main window
// starts; those the server refused or that failed have no list.
std::vector<Program> startPrograms(const QString& host, const QString& prefix, int k, int& refused, int& failed)
{
    std::vector<Program> programs(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        Program& p = programs[std::size_t(i)];
        p.ucode = prefix + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        auto connection = std::make_unique<Connection>();
        try {
            // As the main window starts: the connection, the result choices, the list.
            connection->connect(ConnectionProfile::counselling(host));
            (void)connection->query(statements::resultChoice().text);
            auto list = std::make_unique<CallListQuery>(*connection);
            list->open(statements::list(*connection, p.ucode, true));
            p.connection = std::move(connection);
            p.list = std::move(list);
        } catch (const DbError& error) {
            if (error.code() == ER_CON_COUNT_ERROR)
                ++refused;
            else
                ++failed;
        }
    }
    return programs;
}

long connectedCount(const std::vector<Program>& programs)
{
    return long(std::count_if(programs.begin(), programs.end(), [](const Program& p) { return p.list != nullptr; }));
}

int step(const QString& host, const QString& prefix, int k, long serverPid, int seconds, int idleSeconds, bool write)
{
    int refused = 0;
    int failed = 0;
    std::vector<Program> programs = startPrograms(host, prefix, k, refused, failed);

    const double serverMb = residentMb(serverPid);
    const double idleBefore = cpuMs(serverPid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double idlePerSecond = (cpuMs(serverPid) - idleBefore) / idleSeconds;

    std::vector<double> latencies;
    latencies.reserve(programs.size());
    std::vector<double> writeLatencies;
    long long rows = 0;
    double late = 0;
    const double cpuBefore = cpuMs(serverPid);
    const auto start = Clock::now();
    const auto spacing = std::chrono::duration<double>(double(seconds) / k);
    for (int i = 0; i < k; ++i) {
        Program& p = programs[std::size_t(i)];
        if (!p.list)
            continue;
        const auto due = start + std::chrono::duration_cast<Clock::duration>(spacing * i);
        std::this_thread::sleep_until(due);
        const auto sent = Clock::now();
        late = std::max(late, bench::ms(due, sent));
        try {
            p.list->refresh();
            latencies.push_back(bench::ms(sent, Clock::now()));
            rows += p.list->recordCount();
            if (write && p.list->recordCount() > 0) {
                // As the program writes a result: the call's row read by its
                // Id, then the append conditional on the note's version.
                const qint64 id = p.list->idAt(0);
                const auto written = Clock::now();
                const ResultSet row = p.connection->query(statements::callRow(id).text);
                const Statement update = statements::resultUpdate(*p.connection, 1, 0, QStringLiteral("부하 측정"), id,
                                                                  row.text(0, row.column(u"noteVersion")));
                (void)p.connection->execute(update.text);
                writeLatencies.push_back(bench::ms(written, Clock::now()));
            }
        } catch (const AppError& error) {
            std::fprintf(stderr, "load_clients: %s: %s\n", qPrintable(p.ucode), qPrintable(error.text()));
            ++failed;
        }
    }
    std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
    const double cpu = cpuMs(serverPid) - cpuBefore;
    const double listsCpu = std::max(0.0, cpu - idlePerSecond * seconds);

    const auto n = latencies.size();
    const double middle = bench::median(latencies);
    const Tail tail = tailOf(latencies);
    std::printf("k=%d connected=%ld refused=%d failed=%d statements=%zu rows=%lld median_ms=%.2f p99_ms=%.2f "
                "tail=%s late_ms=%.1f cpu_ms=%.0f idle_cpu_ms_per_s=%.2f cpu_ms_per_list=%.3f server_mb=%.0f",
                k, connectedCount(programs), refused, failed, n, rows, middle, tail.ms, tail.kind, late, cpu,
                idlePerSecond, n ? listsCpu / double(n) : 0.0, serverMb);
    if (write) {
        const double writeMiddle = bench::median(writeLatencies);
        const Tail writeTail = tailOf(writeLatencies);
        std::printf(" writes=%zu write_median_ms=%.2f write_p99_ms=%.2f write_tail=%s", writeLatencies.size(),
                    writeMiddle, writeTail.ms, writeTail.kind);
    }
    std::printf("\n");
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

int failover(const QString& host, const QString& prefix, int k, long nodePid)
{
    int refused = 0;
    int failed = 0;
    std::vector<Program> programs = startPrograms(host, prefix, k, refused, failed);
    if (refused + failed > 0) {
        std::fprintf(stderr, "load_clients: %d programs could not start\n", refused + failed);
        return 1;
    }

    std::vector<int> failures(programs.size(), 0);
    std::vector<std::size_t> pending(programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i)
        pending[i] = i;
    double first = -1;
    double all = -1;
    if (::kill(pid_t(nodePid), SIGKILL) != 0) {
        std::perror("load_clients: kill");
        return 1;
    }
    const auto killed = Clock::now();
    while (!pending.empty() && Clock::now() - killed < std::chrono::seconds(60)) {
        std::vector<std::size_t> still;
        for (const std::size_t i : pending) {
            try {
                programs[i].list->refresh();
                if (first < 0)
                    first = bench::ms(killed, Clock::now());
            } catch (const AppError&) {
                ++failures[i];
                still.push_back(i);
            }
        }
        pending = std::move(still);
        if (pending.empty())
            all = bench::ms(killed, Clock::now());
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("k=%d connected=%ld first_ms=%.0f all_ms=%.0f most_failures=%d never=%zu\n", k,
                connectedCount(programs), first, all, *std::max_element(failures.begin(), failures.end()),
                pending.size());
    std::fflush(stdout);
    return pending.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    try {
        if (args.size() == 3 && args[0] == u"statement")
            return printStatement(args[1], args[2]);
        if ((args.size() == 4 || args.size() == 5) && args[0] == u"repeat") {
            bool ok = false;
            const int times = args[3].toInt(&ok);
            if (ok && times > 0)
                return repeat(args[1], args[2], times, args.value(4));
        }
        bool ok[4] = {};
        const bool write = args.size() == 8 && args[7] == u"write";
        if ((args.size() == 7 || write) && args[0] == u"step") {
            const int k = args[3].toInt(&ok[0]);
            const long pid = args[4].toLong(&ok[1]);
            const int seconds = args[5].toInt(&ok[2]);
            const int idleSeconds = args[6].toInt(&ok[3]);
            if (ok[0] && ok[1] && ok[2] && ok[3] && k > 0 && k <= 9999 && seconds > 0 && idleSeconds > 0)
                return step(args[1], args[2], k, pid, seconds, idleSeconds, write);
        }
        if (args.size() == 5 && args[0] == u"failover") {
            const int k = args[3].toInt(&ok[0]);
            const long pid = args[4].toLong(&ok[1]);
            if (ok[0] && ok[1] && k > 0 && k <= 9999 && pid > 1)
                return failover(args[1], args[2], k, pid);
        }
    } catch (const AppError& error) {
        std::fprintf(stderr, "load_clients: %s\n", qPrintable(error.text()));
        return 1;
    }
    std::fprintf(stderr, "usage: load_clients statement HOST UCODE\n"
                         "       load_clients repeat HOST UCODE TIMES [SESSION_STATEMENT]\n"
                         "       load_clients step HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS [write]\n"
                         "       load_clients failover HOST PREFIX K NODE_PID\n");
    return 2;
}
