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
//   load_clients step HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS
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

int step(const QString& host, const QString& prefix, int k, long serverPid, int seconds, int idleSeconds)
{
    std::vector<Program> programs(static_cast<std::size_t>(k));
    int refused = 0;
    int failed = 0;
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

    const double serverMb = residentMb(serverPid);
    const double idleBefore = cpuMs(serverPid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double idlePerSecond = (cpuMs(serverPid) - idleBefore) / idleSeconds;

    std::vector<double> latencies;
    latencies.reserve(programs.size());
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
    std::sort(latencies.begin(), latencies.end());
    // Nearest rank: the 99th percentile from 100 lists on, else the slowest.
    const bool enough = n >= 100;
    const double tail = n == 0 ? 0.0
                        : enough ? latencies[std::size_t(std::ceil(0.99 * double(n))) - 1]
                                 : latencies.back();
    const auto connected =
        std::count_if(programs.begin(), programs.end(), [](const Program& p) { return p.list != nullptr; });
    std::printf("k=%d connected=%td refused=%d failed=%d statements=%zu rows=%lld median_ms=%.2f p99_ms=%.2f "
                "tail=%s late_ms=%.1f cpu_ms=%.0f idle_cpu_ms_per_s=%.2f cpu_ms_per_list=%.3f server_mb=%.0f\n",
                k, connected, refused, failed, n, rows, middle, tail, enough ? "p99" : "max", late, cpu,
                idlePerSecond, n ? listsCpu / double(n) : 0.0, serverMb);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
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
        if (args.size() == 7 && args[0] == u"step") {
            const int k = args[3].toInt(&ok[0]);
            const long pid = args[4].toLong(&ok[1]);
            const int seconds = args[5].toInt(&ok[2]);
            const int idleSeconds = args[6].toInt(&ok[3]);
            if (ok[0] && ok[1] && ok[2] && ok[3] && k > 0 && k <= 9999 && seconds > 0 && idleSeconds > 0)
                return step(args[1], args[2], k, pid, seconds, idleSeconds);
        }
    } catch (const AppError& error) {
        std::fprintf(stderr, "load_clients: %s\n", qPrintable(error.text()));
        return 1;
    }
    std::fprintf(stderr, "usage: load_clients statement HOST UCODE\n"
                         "       load_clients repeat HOST UCODE TIMES [SESSION_STATEMENT]\n"
                         "       load_clients step HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS\n");
    return 2;
}
