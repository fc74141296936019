// The floor for the call list: MariaDB Connector/C alone runs the list
// statement, stores the whole answer and touches every cell.
//
//   bench_raw HOST USER PASSWORD DATABASE STATEMENT_FILE EXPECTED_ROWS
//
// Prints one line of key=value pairs:
//   rows, cells, bytes, nulls  what the walk saw (rows must equal EXPECTED_ROWS)
//   mem_kb               growth of peak resident memory over the first run,
//                        measured while its answer is still held
//   cold_ms              the first run in this process
//   warm_ms              the median of the runs after the first, each after the
//                        answer before was freed (ORVANE_BENCH_RUNS of them): the
//                        like-for-like floor for the window's Query()
//   warm_cpu_ms          the CPU time this process spent in them (median)
//
// With ORVANE_BENCH_PACED=1 it times one run for each line "run" on its
// input instead, answering each with warm_ms and warm_cpu_ms, and prints the
// line above at the end of the input.
#include "ProcessMemory.h"
#include "TimedRuns.h"

#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using bench::resetPeak;
using bench::statusKb;

namespace {

[[noreturn]] void fail(MYSQL* handle, const char* what)
{
    std::fprintf(stderr, "bench_raw: %s: %s\n", what, handle ? mysql_error(handle) : "out of memory");
    std::exit(1);
}

struct Walk {
    unsigned long long rows = 0;
    unsigned long long cells = 0;
    unsigned long long bytes = 0;
    unsigned long long nulls = 0;
};

MYSQL_RES* runAndWalk(MYSQL* handle, const std::string& statement, Walk& walk)
{
    if (mysql_real_query(handle, statement.data(), static_cast<unsigned long>(statement.size())) != 0)
        fail(handle, "query");
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result)
        fail(handle, "store_result");
    const unsigned int columns = mysql_num_fields(result);
    walk = {};
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned int c = 0; c < columns; ++c) {
            walk.bytes += lengths[c];
            walk.nulls += row[c] == nullptr;
            ++walk.cells;
        }
        ++walk.rows;
    }
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_raw HOST USER PASSWORD DATABASE STATEMENT_FILE EXPECTED_ROWS\n");
        return 2;
    }
    const char* host = argv[1];
    const char* user = argv[2];
    const char* password = argv[3];
    const char* database = argv[4];
    std::ifstream file(argv[5], std::ios::binary);
    const std::string statement((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const unsigned long long expected = std::strtoull(argv[6], nullptr, 10);
    if (statement.empty()) {
        std::fprintf(stderr, "bench_raw: no statement in %s\n", argv[5]);
        return 2;
    }

    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        fail(nullptr, "init");
    // The same options as the program's own connection.
    const unsigned int timeout = 15;
    const my_bool reconnect = 0;
    const unsigned int tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "euckr");
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(handle, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(handle, MYSQL_OPT_PROTOCOL, &tcp);
    if (!mysql_real_connect(handle, host, user, password, database, ORVANE_DB_PORT, nullptr, CLIENT_FOUND_ROWS))
        fail(handle, "connect");

    Walk walk;
    resetPeak();
    const long before = statusKb("VmHWM");
    auto start = bench::Clock::now();
    MYSQL_RES* result = runAndWalk(handle, statement, walk);
    const double coldMs = bench::ms(start, bench::Clock::now());
    const long after = statusKb("VmHWM"); // the answer is still held here
    mysql_free_result(result);

    std::vector<double> warm, warmCpu;
    const auto timeWarm = [&] {
        const double cpuStart = bench::cpuMs();
        start = bench::Clock::now();
        result = runAndWalk(handle, statement, walk);
        warm.push_back(bench::ms(start, bench::Clock::now()));
        warmCpu.push_back(bench::cpuMs() - cpuStart);
        mysql_free_result(result);
        char line[96];
        std::snprintf(line, sizeof line, "warm_ms=%.3f warm_cpu_ms=%.3f", warm.back(), warmCpu.back());
        return std::string(line);
    };
    if (bench::paced()) {
        bench::serveCommands([&](std::string_view command) {
            if (command != "run") {
                std::fprintf(stderr, "bench_raw: unknown command\n");
                std::exit(2);
            }
            return timeWarm();
        });
    } else {
        for (int run = bench::timedRuns(); run > 0; --run)
            timeWarm();
    }
    mysql_close(handle);

    if (walk.rows != expected) {
        std::fprintf(stderr, "bench_raw: %llu rows, expected %llu\n", walk.rows, expected);
        return 1;
    }
    std::printf("rows=%llu cells=%llu bytes=%llu nulls=%llu mem_kb=%ld cold_ms=%.3f warm_ms=%.3f warm_cpu_ms=%.3f\n",
                walk.rows, walk.cells, walk.bytes, walk.nulls, after - before, coldMs, bench::median(warm),
                bench::median(warmCpu));
    return 0;
}
