#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Every benchmark process times its section several times and reports the
// median: one statement of a large list varies by a third from run to run on
// a shared machine, and the script's median over fresh processes alone needs
// far more processes to settle.
namespace bench {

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

} // namespace bench
