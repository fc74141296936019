#pragma once

#include <algorithm>
#include <chrono>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Every benchmark process times its section several times and reports the
// median: one statement of a large list varies by a third from run to run on
// a shared machine, and the script's median over fresh processes alone needs
// far more processes to settle.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// How often a process times its section: ORVANE_BENCH_RUNS, 5 by default.
inline int timedRuns()
{
    const char* text = std::getenv("ORVANE_BENCH_RUNS");
    const int runs = text ? std::atoi(text) : 5;
    if (runs < 1 || runs > 1000) {
        std::fprintf(stderr, "ORVANE_BENCH_RUNS must be a number from 1 to 1000\n");
        std::exit(2);
    }
    return runs;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The tail of a set of latencies: the nearest-rank 99th percentile from 100
// values on; below that a 99th percentile would be the largest value or a
// guess, so the largest is given and called so.
struct Tail {
    double ms = 0;
    const char* kind = "max";
};

inline Tail tail(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    if (values.size() < 100)
        return {values.back(), "max"};
    const auto rank = (99 * values.size() + 99) / 100;
    return {values[rank - 1], "p99"};
}

// Paced mode (ORVANE_BENCH_PACED=1): the script says when to time a run,
// so that the runs of two programs can alternate one by one and a machine
// that slows down for a few seconds slows both alike.
inline bool paced()
{
    const char* text = std::getenv("ORVANE_BENCH_PACED");
    return text && std::strcmp(text, "1") == 0;
}

// Says "ready", then reads commands, a line each, until the input ends and
// answers each with the line that run returns for it.
template <typename Run>
void serveCommands(Run&& run)
{
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string_view command(line);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
            command.remove_suffix(1);
        const std::string answer = run(command);
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
}

#ifndef _WIN32
// CPU time this process has used so far (user and system), in ms.
inline double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
#endif

} // namespace bench
