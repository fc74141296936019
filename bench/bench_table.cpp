// scripts/bench's figures: reads the samples the script collected, one a
// line, and prints its tables and closing figures. The medians and minimums
// are TimedRuns.h's; the script only runs the programs and passes their
// figures on.
//
//   bench_table REPETITIONS SIZE... < SAMPLES
//
// A line of SAMPLES is one of
//   sample KEY VALUE           one more VALUE of KEY
//   between KEY OURS A B       OURS over the mean of the raw runs A and B
//                              just before and after it
//   quotient KEY A B           A over B
// where KEY is SIZE,NAME (e.g. 1000,raw). The closing figures are those of
// the largest SIZE.
#include "TimedRuns.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Samples = std::map<std::string, std::vector<double>>;

Samples read(std::istream& in)
{
    Samples samples;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        std::string key;
        std::vector<double> values;
        words >> kind >> key;
        for (double value = 0; words >> value;)
            values.push_back(value);
        if (kind == "sample" && values.size() == 1)
            samples[key].push_back(values[0]);
        else if (kind == "between" && values.size() == 3)
            samples[key].push_back(2 * values[0] / (values[1] + values[2]));
        else if (kind == "quotient" && values.size() == 2)
            samples[key].push_back(values[0] / values[1]);
        else if (!line.empty()) {
            std::fprintf(stderr, "bench_table: not a sample: %s\n", line.c_str());
            std::exit(2);
        }
    }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_table REPETITIONS SIZE... < SAMPLES\n");
        return 2;
    }
    const std::string repetitions = argv[1];
    const std::vector<std::string> sizes(argv + 2, argv + argc);
    const Samples samples = read(std::cin);
    bool missing = false;
    const auto values = [&](const std::string& n, const char* name) -> const std::vector<double>& {
        static const std::vector<double> none;
        const auto found = samples.find(n + ',' + name);
        if (found == samples.end() || found->second.empty()) {
            std::fprintf(stderr, "bench_table: no samples of %s,%s\n", n.c_str(), name);
            missing = true;
            return none;
        }
        return found->second;
    };
    const auto median = [&](const std::string& n, const char* name) { return bench::median(values(n, name)); };
    const auto minimum = [&](const std::string& n, const char* name) {
        const std::vector<double>& all = values(n, name);
        return all.empty() ? 0.0 : *std::min_element(all.begin(), all.end());
    };
    const auto mb = [&](const std::string& n, const char* name) { return median(n, name) / 1024; };

    std::printf("Call list of one counsellor: medians of %s fresh processes, each the median of its own runs\n\n",
                repetitions.c_str());
    std::printf("Details (ms): raw's first run in its process; the fastest raw and ours load processes;\n"
                "ours split into Query() (statement, fetch, model reset) and the paint after it, with the\n"
                "processor's caches emptied first; the re-run split likewise, its paint straight after it;\n"
                "CPU: what the client process itself spent in raw's run and in ours' Query()\n");
    std::printf("%8s %8s %8s %9s %9s %8s %10s %10s %8s %8s\n", "N", "raw 1st", "raw min", "ours min", "Query()",
                "paint", "re-run Q", "re-run P", "raw CPU", "Q CPU");
    for (const std::string& n : sizes)
        std::printf("%8s %8.1f %8.1f %9.1f %9.1f %8.1f %10.1f %10.1f %8.1f %8.1f\n", n.c_str(), median(n, "raw_cold"),
                    minimum(n, "raw"), minimum(n, "load"), median(n, "load_query"), median(n, "load_paint"),
                    median(n, "rerun_query"), median(n, "rerun_paint"), median(n, "raw_cpu"),
                    median(n, "load_query_cpu"));
    std::printf("\n%8s %10s %10s %14s %16s %12s %8s %8s %11s\n", "N", "raw ms", "cli ms", "ours load ms",
                "ours re-run ms", "qt-grid ms", "raw MB", "ours MB", "qt-grid MB");
    for (const std::string& n : sizes)
        std::printf("%8s %10.1f %10.1f %14.1f %16.1f %12.1f %8.1f %8.1f %11.1f\n", n.c_str(), median(n, "raw"),
                    median(n, "cli"), median(n, "load"), median(n, "rerun"), median(n, "grid"), mb(n, "raw_kb"),
                    mb(n, "ours_kb"), mb(n, "grid_kb"));

    const std::string& big = sizes.back();
    std::printf("\nmemory ours/raw at %s rows: %.2f\n", big.c_str(), median(big, "ours_kb") / median(big, "raw_kb"));
    std::printf("list-load/raw at %s rows: %.2f\n", big.c_str(), median(big, "load_ratio"));
    std::printf("re-run/raw at %s rows: %.2f\n", big.c_str(), median(big, "rerun_ratio"));
    for (const std::string& n : sizes)
        std::printf("paint ms at %s rows: %.2f\n", n.c_str(), median(n, "load_paint"));
    std::printf("qt-grid/raw at %s rows: %.2f\n", big.c_str(), median(big, "grid_ratio"));
    std::printf("qt-grid memory/raw at %s rows: %.2f\n", big.c_str(), median(big, "grid_kb") / median(big, "raw_kb"));
    return missing ? 1 : 0;
}
