// Most benchmarks here compare our code against a reference on the same
// machine in the same run; the ratio is what carries across machines.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace quendry::bench {

struct Ratio {
    std::string numerator; // benchmark function name, e.g. "BM_Ours"
    std::string denominator; // the reference
    std::function<std::string()> label;
    bool cpu_time = false; // compare CPU time instead of wall time
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(Ratio ratio)
        : ratio_(std::move(ratio))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (auto& run : runs) {
            times_[run.run_name.function_name] = ratio_.cpu_time ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto top = times_.find(ratio_.numerator);
        auto bottom = times_.find(ratio_.denominator);
        if (top != times_.end() && bottom != times_.end() && bottom->second > 0) {
            std::printf("%s: %.2f\n", ratio_.label().c_str(), top->second / bottom->second);
        }
    }

private:
    Ratio ratio_;
    std::map<std::string, double> times_;
};

// The body of a benchmark program's main().
inline int run_with_ratio(int argc, char** argv, Ratio ratio)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratio));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace quendry::bench
