// A centre's signed-in programs against its counselling server, for
// scripts/load and scripts/load-cluster, which start and stop the servers;
// this program measures and prints the tables. Each simulated program is the
// program's own data layer, not a window: it starts as the main window does
// (the connection with the counselling profile, the result choices, the list
// of its own counsellor), then re-reads that list as the window's countdown
// does (CallListQuery::refresh, which runs a re-read that finds its
// connection lost once more at once on a new connection).
//
//   load_clients statement HOST UCODE
//       writes the list statement the window sends for UCODE, in the bytes
//       that go to the server
//   load_clients repeat HOST UCODE TIMES LABEL [SESSION_STATEMENT]
//       one program lists UCODE's calls TIMES times, after running
//       SESSION_STATEMENT on its connection (to change the session's
//       optimizer settings, say); prints LABEL and the median in ms
//   load_clients header steps|steady SECONDS, load_clients header failover
//       the legend and column heads of a table whose lines the commands
//       below print, one a run; SECONDS is the steps' length
//   load_clients step HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS
//       K programs for the counsellors PREFIX0001 ... (four digits); all
//       start first and stay idle for IDLE_SECONDS, which gives the
//       server's own background work per second; then during one step of
//       SECONDS each program that got its connection re-reads its list
//       once, program i at i * SECONDS / K into the step, so the statements
//       come evenly at the real rate. Prints a line of the steps table.
//   load_clients steady LABEL HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS
//       a step in which each program also writes a result right after its
//       re-read, as the program does; prints a line of the steady table
//       under LABEL, and what an answered commit survives on that server
//   load_clients failover RUN HOST PREFIX K NODE_PID NODE_ADDRESS REJOIN...
//       K programs start, then the cluster node they are on (NODE_PID, on
//       NODE_ADDRESS) is killed (SIGKILL) and every program re-reads at
//       once, each in a thread of its own; then the command REJOIN... starts
//       the node again and returns once it is Synced. Prints a line of the
//       failover table.
//   load_clients freeze HOST PREFIX K NODE_PID NODE_ADDRESS SECONDS
//       K programs start, then the node they are on is stopped (SIGSTOP)
//       for SECONDS and continued (SIGCONT), every program re-reading at
//       once and then every 2 s. Prints what the programs saw and when the
//       cluster and the proxy (HOST) gave the node up and took it back.
#include "core/AppError.h"
#include "core/calls/CallListQuery.h"
#include "core/data/Connection.h"
#include "core/data/ConnectionProfile.h"
#include "core/data/DbError.h"
#include "core/data/Statements.h"
#include "core/platform/TextCodec.h"

#include "TimedRuns.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <mysqld_error.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace orvane;
using namespace std::chrono_literals;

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

// The node name a cluster node's process was started with, from /proc; empty
// for another process.
std::string nodeOfProcess(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string prefix = "--wsrep-node-name=";
    for (std::string arg; std::getline(file, arg, '\0');) {
        if (arg.rfind(prefix, 0) == 0)
            return arg.substr(prefix.size());
    }
    return {};
}

std::string text(const QString& s)
{
    return s.toStdString();
}

// printf into a std::string, for the columns of a table.
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

std::string tailText(const std::vector<double>& latencies)
{
    const bench::Tail t = bench::tail(latencies);
    return format("%.2f (%s)", t.ms, t.kind);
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

int repeat(const QString& host, const QString& ucode, int times, const QString& label, const QString& sessionStatement)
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
    std::printf("%-44s %9.2f\n", text(label).c_str(), bench::median(latencies));
    return 0;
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

// Server variables and status by name, as SHOW answers them.
std::map<QString, QString> show(Connection& connection, const QString& statement)
{
    std::map<QString, QString> values;
    const ResultSet answer = connection.query(statement);
    for (int row = 0; row < answer.rowCount(); ++row)
        values[answer.text(row, 0).toLower()] = answer.text(row, 1);
    return values;
}

// What a commit the server has answered survives, read from the server.
std::string durability(Connection& connection)
{
    auto values = show(connection, QStringLiteral("SHOW GLOBAL VARIABLES WHERE Variable_name IN "
                                                  "('innodb_flush_log_at_trx_commit', 'wsrep_on')"));
    const QString flush = values[QStringLiteral("innodb_flush_log_at_trx_commit")];
    const std::string setting = "innodb_flush_log_at_trx_commit=" + text(flush);
    const std::string log =
        flush == u"1" ? "its log flushed to disk before the answer" : "its log flushed to disk about once a second";
    if (values[QStringLiteral("wsrep_on")] != u"ON")
        return "durability: each commit " + log + " (" + setting + ")";
    auto status = show(connection, QStringLiteral("SHOW GLOBAL STATUS LIKE 'wsrep_cluster_size'"));
    return "durability: each commit certified by all " + text(status[QStringLiteral("wsrep_cluster_size")])
           + " nodes before the answer, on each node " + log + " (" + setting + ")";
}

// The cluster node a connection is on; empty on a single server.
QString nodeName(Connection& connection)
{
    auto values = show(connection, QStringLiteral("SHOW VARIABLES WHERE Variable_name IN ('wsrep_on', "
                                                  "'wsrep_node_name')"));
    return values[QStringLiteral("wsrep_on")] == u"ON" ? values[QStringLiteral("wsrep_node_name")] : QString();
}

// As the program writes a result on a call: in one transaction the call's
// row read by its Id and locked, then the append conditional on the note's
// version, then the commit.
void writeResult(Connection& connection, qint64 id)
{
    connection.execute(statements::beginTransaction().text);
    try {
        const ResultSet row = connection.query(statements::callRow(id).text);
        const Statement update = statements::resultUpdate(connection, 1, 0, QStringLiteral("부하 측정"), id,
                                                          row.text(0, row.column(u"noteVersion")));
        (void)connection.execute(update.text);
        connection.execute(statements::commit().text);
    } catch (const AppError&) {
        try {
            connection.execute(statements::rollback().text);
        } catch (const AppError&) {
            // The failure above is the one to report.
        }
        throw;
    }
}

struct StepFigures {
    long connected = 0;
    int refused = 0;
    int failed = 0;
    std::vector<double> lists;
    std::vector<double> writes;
    long long rows = 0;
    double late = 0;
    double cpu = 0;
    double idlePerSecond = 0;
    double serverMb = 0;
    std::string limit = "-";
    std::string durability;
    QString node;

    [[nodiscard]] double cpuPerList(int seconds) const
    {
        return lists.empty() ? 0.0 : std::max(0.0, cpu - idlePerSecond * seconds) / double(lists.size());
    }
};

StepFigures runStep(const QString& host, const QString& prefix, int k, long serverPid, int seconds, int idleSeconds,
                    bool write)
{
    StepFigures f;
    std::vector<Program> programs = startPrograms(host, prefix, k, f.refused, f.failed);
    f.connected = connectedCount(programs);
    // Read before the idle time, so the server's answer is not in the step.
    for (Program& p : programs) {
        if (!p.list)
            continue;
        auto limit = show(*p.connection, QStringLiteral("SHOW GLOBAL VARIABLES LIKE 'max_connections'"));
        f.limit = text(limit[QStringLiteral("max_connections")]);
        f.durability = durability(*p.connection);
        f.node = nodeName(*p.connection);
        break;
    }

    f.serverMb = residentMb(serverPid);
    const double idleBefore = cpuMs(serverPid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    f.idlePerSecond = (cpuMs(serverPid) - idleBefore) / idleSeconds;

    f.lists.reserve(programs.size());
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
        f.late = std::max(f.late, bench::ms(due, sent));
        try {
            p.list->refresh();
            f.lists.push_back(bench::ms(sent, Clock::now()));
            f.rows += p.list->recordCount();
            if (write && p.list->recordCount() > 0) {
                const auto written = Clock::now();
                writeResult(*p.connection, p.list->idAt(0));
                f.writes.push_back(bench::ms(written, Clock::now()));
            }
        } catch (const AppError& error) {
            std::fprintf(stderr, "load_clients: %s: %s\n", qPrintable(p.ucode), qPrintable(error.text()));
            ++f.failed;
        }
    }
    std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
    f.cpu = cpuMs(serverPid) - cpuBefore;
    return f;
}

constexpr const char* kStepColumns = "%6s %6s %6s %9s %7s %6s %6s %9s %16s %11s %10s %7s %10s\n";
constexpr const char* kSteadyColumns = "%-22s %9s %6s %6s %9s %16s %6s %9s %16s %11s\n";
constexpr const char* kFailoverColumns = "%4s %5s %8s %7s %8s %7s %6s %4s %11s %5s %9s %6s\n";

int header(const QString& table, int seconds)
{
    if (table == u"steps") {
        std::printf("Steps of %d s: each connected program re-reads its counsellor's unfinished calls once.\n"
                    "calls: a counsellor's; limit: the server's connection limit; tail: 99th percentile from 100\n"
                    "lists on, else the maximum; CPU ms/list: server CPU less its idle share (idle: ms a second);\n"
                    "late: the latest a list was sent after its time; server MB: resident, all programs connected\n\n",
                    seconds);
        std::printf(kStepColumns, "K", "calls", "limit", "connected", "refused", "failed", "lists", "median ms",
                    "tail ms", "CPU ms/list", "idle ms/s", "late ms", "server MB");
    } else if (table == u"steady") {
        std::printf("Steady: in %d s each program re-reads its list once and then writes one result on its first\n"
                    "call as the program does (one transaction: the call's row read by its Id and locked, the\n"
                    "append conditional on the note's version, the commit). tail: 99th percentile from 100 on,\n"
                    "else the maximum; CPU ms/list: the server's (on the cluster the node in use) less its idle\n"
                    "share; under each line, what a commit the server has answered survives\n\n",
                    seconds);
        std::printf(kSteadyColumns, "server", "connected", "failed", "lists", "median ms", "tail ms", "writes",
                    "median ms", "tail ms", "CPU ms/list");
    } else if (table == u"failover") {
        std::printf(
            "Failover: the node in use killed (SIGKILL) with all programs connected, each program re-reading at\n"
            "once in a thread of its own (a re-read that finds its connection lost runs once more at once on\n"
            "a new connection, as in the program). ms from the kill: gone, until the node's port refused\n"
            "connections (a killed server takes them until its last thread has ended, then cuts them);\n"
            "first/last, until the first and the last program had its list back. failed: re-reads that\n"
            "failed all the same, each an error box for its counsellor (such a program tries again 100 ms\n"
            "later), in how many programs (saw), the last at (last failed, ms); never: programs without\n"
            "their list 30 s after the kill; rejoin: ms until the node, started again, was Synced; in use:\n"
            "ms after that until new connections through the proxy reached it again\n\n");
        std::printf(kFailoverColumns, "kill", "node", "programs", "gone ms", "first ms", "last ms", "failed", "saw",
                    "last failed", "never", "rejoin ms", "in use");
    } else {
        return 2;
    }
    std::fflush(stdout);
    return 0;
}

int step(const QString& host, const QString& prefix, int k, long serverPid, int seconds, int idleSeconds)
{
    const StepFigures f = runStep(host, prefix, k, serverPid, seconds, idleSeconds, false);
    const auto n = f.lists.size();
    // Every counsellor of a step has as many calls.
    const std::string calls = n ? std::to_string(f.rows / static_cast<long long>(n)) : "-";
    std::printf(kStepColumns, std::to_string(k).c_str(), calls.c_str(), f.limit.c_str(),
                std::to_string(f.connected).c_str(), std::to_string(f.refused).c_str(),
                std::to_string(f.failed).c_str(), std::to_string(n).c_str(),
                format("%.2f", bench::median(f.lists)).c_str(), tailText(f.lists).c_str(),
                format("%.3f", f.cpuPerList(seconds)).c_str(), format("%.2f", f.idlePerSecond).c_str(),
                format("%.1f", f.late).c_str(), format("%.0f", f.serverMb).c_str());
    std::fflush(stdout);
    return f.failed == 0 ? 0 : 1;
}

int steady(const QString& label, const QString& host, const QString& prefix, int k, long serverPid, int seconds,
           int idleSeconds)
{
    const StepFigures f = runStep(host, prefix, k, serverPid, seconds, idleSeconds, true);
    const QString server = f.node.isEmpty() ? label : label + QStringLiteral(" (") + f.node + QStringLiteral(")");
    std::printf(kSteadyColumns, text(server).c_str(), std::to_string(f.connected).c_str(),
                std::to_string(f.failed).c_str(), std::to_string(f.lists.size()).c_str(),
                format("%.2f", bench::median(f.lists)).c_str(), tailText(f.lists).c_str(),
                std::to_string(f.writes.size()).c_str(), format("%.2f", bench::median(f.writes)).c_str(),
                tailText(f.writes).c_str(), format("%.3f", f.cpuPerList(seconds)).c_str());
    std::printf("    %s\n", f.durability.c_str());
    std::fflush(stdout);
    return f.failed == 0 ? 0 : 1;
}

// Where a program that connects now lands through the proxy: the node, as
// that node sees itself and the cluster, and (given a counsellor) whether
// the list the program opens at its start came; the error when no session
// came.
struct Landing {
    QString node;
    QString state;
    QString error;
    std::optional<QString> listError;
    double listMs = 0;

    [[nodiscard]] bool synced() const { return error.isEmpty() && state.startsWith(u"Synced, ready, Primary"); }
    // Whether a program would see something else than the last one did.
    [[nodiscard]] bool sameAs(const Landing& o) const
    {
        return node == o.node && state == o.state && error == o.error && listError == o.listError;
    }
};

// Status variables that say whether a node takes statements.
const QString kNodeStatus = QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_local_state_comment', "
                                           "'wsrep_ready', 'wsrep_cluster_status', 'wsrep_cluster_size')");

QString describeNode(Connection& connection)
{
    auto s = show(connection, kNodeStatus);
    return s[QStringLiteral("wsrep_local_state_comment")] + QStringLiteral(", ")
           + (s[QStringLiteral("wsrep_ready")] == u"ON" ? QStringLiteral("ready") : QStringLiteral("not ready"))
           + QStringLiteral(", ") + s[QStringLiteral("wsrep_cluster_status")] + QStringLiteral(" of ")
           + s[QStringLiteral("wsrep_cluster_size")];
}

// A session that asks about the node and not the calls: it need not wait for
// the cluster's writes as the program's reads do, and must not, or the
// answer would come only once the cluster has moved on.
void observerSession(Connection& connection)
{
    connection.execute(QStringLiteral("SET SESSION wsrep_sync_wait = 0"));
}

Landing land(const QString& host, const QString& ucode = {})
{
    Landing landing;
    try {
        Connection connection;
        connection.connect(ConnectionProfile::counselling(host));
        observerSession(connection);
        landing.node = nodeName(connection);
        landing.state = describeNode(connection);
        if (!ucode.isEmpty()) {
            // Back to the program's own session for its list.
            connection.execute(QStringLiteral("SET SESSION wsrep_sync_wait = @@global.wsrep_sync_wait | 1"));
            const auto sent = Clock::now();
            try {
                CallListQuery list(connection);
                list.open(statements::list(connection, ucode, true));
            } catch (const AppError& error) {
                landing.listError = error.text();
            }
            landing.listMs = bench::ms(sent, Clock::now());
        }
    } catch (const AppError& error) {
        landing.error = error.text();
    }
    return landing;
}

std::string describe(const Landing& l)
{
    if (!l.error.isEmpty())
        return "new connection failed: " + text(l.error);
    std::string line = "new connection: " + text(l.node) + ", " + text(l.state);
    if (l.listError)
        line += format("; its list failed after %.0f ms: ", l.listMs) + text(*l.listError);
    else
        line += format("; its list in %.0f ms", l.listMs);
    return line;
}

// Runs a command to its end, its output going to stderr with ours, so that
// stdout keeps only the tables; true when it succeeded.
bool run(const QStringList& command)
{
    std::vector<std::string> args;
    for (const QString& a : command)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "load_clients: cannot run %s: %s\n", argv[0], std::strerror(spawned));
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Programs that are not all connected, or a pid that is not the node they are
// on, would measure something else than asked.
std::optional<QString> nodeInUse(std::vector<Program>& programs, int refused, int failed, long nodePid)
{
    if (refused + failed > 0) {
        std::fprintf(stderr, "load_clients: %d programs could not start\n", refused + failed);
        return std::nullopt;
    }
    const QString node = nodeName(*programs.front().connection);
    if (node.isEmpty() || nodeOfProcess(nodePid) != text(node)) {
        std::fprintf(stderr, "load_clients: process %ld is not %s, the node the programs are on\n", nodePid,
                     qPrintable(node));
        return std::nullopt;
    }
    return node;
}

// The error texts the programs met, each once, for the reader of stderr.
class ErrorTexts {
public:
    void add(const QString& text)
    {
        const std::lock_guard lock(m_mutex);
        if (m_seen.insert(text).second)
            std::fprintf(stderr, "load_clients: a re-read failed: %s\n", qPrintable(text));
    }

private:
    std::mutex m_mutex;
    std::set<QString> m_seen;
};

// True while something takes TCP connections on ADDRESS at the servers' port.
bool portOpen(const QString& address)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ConnectionProfile::port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool open = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return open;
}

// Each program re-reads in a thread of its own, as programs on their own
// computers would (here and in a freeze). The program's text converter is
// shared and unguarded: these threads send and read only ASCII (the list
// statement, Ids, column names, the client's and server's English errors),
// which never reaches it.
int failover(int runNumber, const QString& host, const QString& prefix, int k, long nodePid, const QString& nodeAddress,
             const QStringList& rejoin)
{
    int refused = 0;
    int failed = 0;
    std::vector<Program> programs = startPrograms(host, prefix, k, refused, failed);
    const std::optional<QString> node = nodeInUse(programs, refused, failed, nodePid);
    if (!node)
        return 1;

    struct Outcome {
        std::optional<double> back;
        int failures = 0;
        double lastFailure = 0;
    };
    std::vector<Outcome> outcomes(programs.size());
    ErrorTexts errors;
    std::latch killed(1);
    Clock::time_point at;
    bool isKilled = true;
    // A killed server dies over a moment: until its last thread has ended,
    // its port still takes connections, which it then cuts.
    std::optional<double> gone;
    {
        std::vector<std::jthread> threads;
        threads.reserve(programs.size() + 1);
        threads.emplace_back([&] {
            killed.wait();
            while (isKilled && Clock::now() - at < 10s) {
                if (!portOpen(nodeAddress)) {
                    gone = bench::ms(at, Clock::now());
                    return;
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        for (std::size_t i = 0; i < programs.size(); ++i) {
            threads.emplace_back([&, i] {
                killed.wait();
                if (!isKilled)
                    return;
                Outcome& outcome = outcomes[i];
                while (true) {
                    try {
                        programs[i].list->refresh();
                        outcome.back = bench::ms(at, Clock::now());
                        return;
                    } catch (const AppError& error) {
                        ++outcome.failures;
                        outcome.lastFailure = bench::ms(at, Clock::now());
                        errors.add(error.text());
                    }
                    if (Clock::now() - at > 30s)
                        return;
                    std::this_thread::sleep_for(100ms);
                }
            });
        }
        if (::kill(pid_t(nodePid), SIGKILL) != 0) {
            std::perror("load_clients: kill");
            isKilled = false;
        }
        at = Clock::now();
        killed.count_down();
    }
    if (!isKilled)
        return 1;

    std::vector<double> back;
    int failures = 0;
    int saw = 0;
    std::optional<double> lastFailure;
    for (const Outcome& o : outcomes) {
        if (o.back)
            back.push_back(*o.back);
        failures += o.failures;
        saw += o.failures > 0 ? 1 : 0;
        if (o.failures > 0)
            lastFailure = std::max(lastFailure.value_or(0), o.lastFailure);
    }
    const auto never = outcomes.size() - back.size();

    const auto started = Clock::now();
    const bool rejoined = run(rejoin);
    const auto synced = Clock::now();
    std::optional<double> inUse;
    while (rejoined && Clock::now() - synced < 30s) {
        if (land(host).node == *node) {
            inUse = bench::ms(synced, Clock::now());
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    const auto figure = [](const std::optional<double>& ms) { return ms ? format("%.0f", *ms) : std::string("-"); };
    const auto [first, last] = std::minmax_element(back.begin(), back.end());
    std::printf(kFailoverColumns, std::to_string(runNumber).c_str(), qPrintable(*node),
                std::to_string(programs.size()).c_str(), figure(gone).c_str(),
                back.empty() ? "-" : format("%.0f", *first).c_str(), back.empty() ? "-" : format("%.0f", *last).c_str(),
                std::to_string(failures).c_str(), std::to_string(saw).c_str(), figure(lastFailure).c_str(),
                std::to_string(never).c_str(), rejoined ? format("%.0f", bench::ms(started, synced)).c_str() : "failed",
                figure(inUse).c_str());
    std::fflush(stdout);
    return never == 0 && rejoined && inUse ? 0 : 1;
}

// What happened when, in ms from the freeze; the observers add to it from
// their threads.
class Timeline {
public:
    explicit Timeline(Clock::time_point zero) : m_zero(zero) {}
    double now() const { return bench::ms(m_zero, Clock::now()); }
    void add(double ms, const std::string& what)
    {
        const std::lock_guard lock(m_mutex);
        m_events.emplace(ms, what);
    }
    std::multimap<double, std::string> events() const
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    Clock::time_point m_zero;
    mutable std::mutex m_mutex;
    std::multimap<double, std::string> m_events;
};

int freeze(const QString& host, const QString& prefix, int k, long nodePid, const QString& nodeAddress, int seconds)
{
    int refused = 0;
    int failed = 0;
    std::vector<Program> programs = startPrograms(host, prefix, k, refused, failed);
    const std::optional<QString> nodeFound = nodeInUse(programs, refused, failed, nodePid);
    if (!nodeFound)
        return 1;
    const QString node = *nodeFound;
    const std::string name = text(node);

    struct Reread {
        double sent;
        double back;
        bool ok;
    };
    std::vector<std::vector<Reread>> rereads(programs.size());
    ErrorTexts errors;
    // The observers below start first, so the timeline shows the cluster as
    // it was before the freeze.
    const auto zero = Clock::now() + 1s;
    Timeline timeline(zero);
    std::latch stopped(1);
    std::atomic<bool> continued = false;
    // Every new connection's landing, with when it was had (ms).
    std::mutex landingsMutex;
    std::vector<std::pair<double, Landing>> landings;
    // The frozen node's own view of itself: when it was Synced, or not.
    std::mutex selfMutex;
    std::vector<std::pair<double, bool>> selfSynced;

    std::vector<std::jthread> threads;
    threads.reserve(programs.size() + 2);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        threads.emplace_back([&, i](std::stop_token stop) {
            stopped.wait();
            while (!stop.stop_requested()) {
                const auto sent = Clock::now();
                Reread r{bench::ms(zero, sent), 0, true};
                try {
                    programs[i].list->refresh();
                } catch (const AppError& error) {
                    r.ok = false;
                    errors.add(error.text());
                }
                r.back = bench::ms(zero, Clock::now());
                rereads[i].push_back(r);
                const auto next = sent + 2s;
                while (!stop.stop_requested() && Clock::now() < next)
                    std::this_thread::sleep_for(50ms);
            }
        });
    }
    // A program that starts now, ten times a second: where it lands, and
    // whether its first list comes.
    threads.emplace_back([&](std::stop_token stop) {
        std::optional<Landing> last;
        while (!stop.stop_requested()) {
            const Landing landing = land(host, programs.front().ucode);
            const double ms = timeline.now();
            if (!last || !landing.sameAs(*last))
                timeline.add(ms, describe(landing));
            last = landing;
            {
                const std::lock_guard lock(landingsMutex);
                landings.emplace_back(ms, landing);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    // The frozen node as it sees itself, on a connection of its own. An
    // answer it gave while frozen comes only once it runs again.
    threads.emplace_back([&](std::stop_token stop) {
        std::optional<QString> last;
        std::unique_ptr<Connection> direct;
        while (!stop.stop_requested()) {
            QString state;
            try {
                if (!direct) {
                    direct = std::make_unique<Connection>();
                    direct->connect(ConnectionProfile::counselling(nodeAddress));
                    observerSession(*direct);
                }
                state = describeNode(*direct);
            } catch (const AppError& error) {
                direct.reset();
                state = QStringLiteral("no answer: ") + error.text();
            }
            const double ms = timeline.now();
            if (state != last) {
                last = state;
                timeline.add(ms, name + " itself: " + text(state));
                const std::lock_guard lock(selfMutex);
                selfSynced.emplace_back(ms, state.startsWith(u"Synced, ready, Primary"));
            }
            std::this_thread::sleep_for(50ms);
        }
    });

    // However this ends, the node runs again.
    bool released = false;
    const auto wake = qScopeGuard([&] {
        if (!released)
            stopped.count_down();
        if (!continued)
            ::kill(pid_t(nodePid), SIGCONT);
    });
    std::this_thread::sleep_until(zero);
    if (::kill(pid_t(nodePid), SIGSTOP) != 0) {
        std::perror("load_clients: kill");
        return 1;
    }
    timeline.add(timeline.now(), name + " stopped (SIGSTOP)");
    stopped.count_down();
    released = true;
    std::this_thread::sleep_until(zero + std::chrono::seconds(seconds));
    ::kill(pid_t(nodePid), SIGCONT);
    continued = true;
    const double woke = timeline.now();
    timeline.add(woke, name + " continued (SIGCONT)");
    // Until new connections have landed on the node, Synced, for 5 s on end;
    // a minute at most.
    while (timeline.now() < 60000) {
        std::this_thread::sleep_for(100ms);
        const std::lock_guard lock(landingsMutex);
        double since = -1;
        for (const auto& [ms, l] : landings) {
            if (ms > woke && l.node == node && l.synced() && !l.listError)
                since = since < 0 ? ms : since;
            else
                since = -1;
        }
        if (since >= 0 && timeline.now() - since > 5000)
            break;
    }
    for (std::jthread& t : threads)
        t.request_stop();
    threads.clear();

    // The programs' re-reads: the first of each (sent at the freeze) and all.
    std::vector<double> firstBack;
    int total = 0;
    int failures = 0;
    int saw = 0;
    double longest = 0;
    double longestSent = 0;
    for (const auto& mine : rereads) {
        if (!mine.empty() && mine.front().ok)
            firstBack.push_back(mine.front().back);
        bool failedOnce = false;
        for (const Reread& r : mine) {
            ++total;
            if (!r.ok) {
                ++failures;
                failedOnce = true;
            }
            if (r.back - r.sent > longest) {
                longest = r.back - r.sent;
                longestSent = r.sent;
            }
        }
        saw += failedOnce ? 1 : 0;
    }
    const auto [first, last] = std::minmax_element(firstBack.begin(), firstBack.end());

    std::printf("Frozen node: %s, the node all %zu programs were on, stopped (SIGSTOP) at 0 ms and continued\n"
                "(SIGCONT) at %.0f ms; every program re-reads at once and then every 2 s, as in the program.\n\n",
                name.c_str(), programs.size(), woke);
    std::printf("re-reads: %d, failed (an error box each): %d, in %d programs\n", total, failures, saw);
    if (!firstBack.empty())
        std::printf("the re-reads sent at 0 ms: the first list back at %.0f ms, the last at %.0f ms (%zu of %zu)\n",
                    *first, *last, firstBack.size(), programs.size());
    std::printf("the longest any re-read was held: %.0f ms (sent at %.0f ms)\n\n", longest, longestSent);
    std::printf("    ms  what happened (new connection: a program connecting through the proxy ten times a\n"
                "        second, where it landed, that node's state and the program's first list;\n"
                "        %s itself: its state as a connection of its own saw it, on each change)\n",
                name.c_str());
    for (const auto& [ms, what] : timeline.events())
        std::printf("%6.0f  %s\n", ms, what.c_str());

    // After the SIGCONT: when the node's own view last turned Synced, when
    // new connections first and last turned to it, and what those that
    // landed on it before it was Synced again met.
    std::optional<double> synced;
    std::optional<double> outside;
    bool wasSynced = false;
    for (const auto& [ms, isSynced] : selfSynced) {
        if (ms < woke)
            continue;
        if (!isSynced && !outside)
            outside = ms;
        if (isSynced && !wasSynced)
            synced = ms;
        wasSynced = isSynced;
    }
    std::optional<double> firstBackToNode;
    std::optional<double> backForGood;
    int early = 0;
    int earlyFailed = 0;
    bool wasThere = false;
    for (const auto& [ms, l] : landings) {
        if (ms < woke)
            continue;
        const bool there = l.error.isEmpty() && l.node == node;
        if (there && !l.synced() && !outside)
            outside = ms;
        if (there && !firstBackToNode)
            firstBackToNode = ms;
        if (there && !wasThere)
            backForGood = ms;
        if (there && (!synced || ms < *synced)) {
            ++early;
            earlyFailed += l.listError ? 1 : 0;
        }
        wasThere = there;
    }
    if (!wasThere)
        backForGood.reset();
    const auto after = [&](const std::optional<double>& ms) {
        return ms ? format("%6.0f", *ms - woke) : std::string("     -");
    };
    std::printf("\nafter %s continued, ms:\n", name.c_str());
    std::printf("  %s  new connections landed on it again for the first time\n", after(firstBackToNode).c_str());
    std::printf("  %s  it was first seen not Synced and ready (outside the cluster)\n", after(outside).c_str());
    std::printf("  %s  it was Synced again\n", after(synced).c_str());
    std::printf("  %s  new connections landed on it again for good", after(backForGood).c_str());
    if (backForGood && synced)
        std::printf(", %.0f ms after it was Synced", *backForGood - *synced);
    std::printf("\n  new connections that landed on it before it was Synced again: %d, their list failed in %d\n",
                early, earlyFailed);
    std::fflush(stdout);
    return synced && backForGood ? 0 : 1;
}

bool toInt(const QString& s, int& value, int low, int high)
{
    bool ok = false;
    value = s.toInt(&ok);
    return ok && value >= low && value <= high;
}

bool toPid(const QString& s, long& value)
{
    bool ok = false;
    value = s.toLong(&ok);
    return ok && value > 1;
}

int usage()
{
    std::fprintf(stderr, "usage: load_clients statement HOST UCODE\n"
                         "       load_clients repeat HOST UCODE TIMES LABEL [SESSION_STATEMENT]\n"
                         "       load_clients header steps|steady SECONDS\n"
                         "       load_clients header failover\n"
                         "       load_clients step HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS\n"
                         "       load_clients steady LABEL HOST PREFIX K SERVER_PID SECONDS IDLE_SECONDS\n"
                         "       load_clients failover RUN HOST PREFIX K NODE_PID NODE_ADDRESS REJOIN...\n"
                         "       load_clients freeze HOST PREFIX K NODE_PID NODE_ADDRESS SECONDS\n");
    return 2;
}

int dispatch(const QStringList& args)
{
    const QString command = args.value(0);
    int k = 0;
    int seconds = 0;
    int idleSeconds = 0;
    int number = 0;
    long pid = 0;
    if (command == u"statement" && args.size() == 3)
        return printStatement(args[1], args[2]);
    if (command == u"repeat" && (args.size() == 5 || args.size() == 6) && toInt(args[3], number, 1, 1000))
        return repeat(args[1], args[2], number, args[4], args.value(5));
    if (command == u"header" && args.size() == 3 && args[1] != u"failover" && toInt(args[2], seconds, 1, 3600))
        return header(args[1], seconds) == 0 ? 0 : usage();
    if (command == u"header" && args.size() == 2 && args[1] == u"failover")
        return header(args[1], 0);
    if (command == u"step" && args.size() == 7 && toInt(args[3], k, 1, 9999) && toPid(args[4], pid)
        && toInt(args[5], seconds, 1, 3600) && toInt(args[6], idleSeconds, 1, 3600))
        return step(args[1], args[2], k, pid, seconds, idleSeconds);
    if (command == u"steady" && args.size() == 8 && toInt(args[4], k, 1, 9999) && toPid(args[5], pid)
        && toInt(args[6], seconds, 1, 3600) && toInt(args[7], idleSeconds, 1, 3600))
        return steady(args[1], args[2], args[3], k, pid, seconds, idleSeconds);
    if (command == u"failover" && args.size() >= 8 && toInt(args[1], number, 1, 999) && toInt(args[4], k, 1, 9999)
        && toPid(args[5], pid))
        return failover(number, args[2], args[3], k, pid, args[6], args.mid(7));
    if (command == u"freeze" && args.size() == 7 && toInt(args[3], k, 1, 9999) && toPid(args[4], pid)
        && toInt(args[6], seconds, 1, 60))
        return freeze(args[1], args[2], k, pid, args[5], seconds);
    return usage();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        return dispatch(QCoreApplication::arguments().mid(1));
    } catch (const AppError& error) {
        std::fprintf(stderr, "load_clients: %s\n", qPrintable(error.text()));
        return 1;
    }
}
