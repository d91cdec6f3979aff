// Most benchmarks here compare our code against a reference on the same
// machine in the same run; the ratio is what carries across machines.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quendry::bench {

struct Ratio {
    std::string numerator; // benchmark function name, e.g. "BM_Ours" or "BM_Ours/3"
    std::string denominator; // the reference
    std::function<std::string()> label;
    bool cpu_time = false; // compare CPU time instead of wall time
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(Ratio ratio)
        : ratios_ {std::move(ratio)}
    {
    }
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ratios_(std::move(ratios))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (auto& run : runs) {
            const std::pair<double, double> times = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
            times_[run.run_name.function_name] = times;
            // A benchmark with arguments is also found as "BM_Name/args".
            if (!run.run_name.args.empty()) {
                times_[run.run_name.function_name + "/" + run.run_name.args] = times;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios_) {
            auto top = times_.find(ratio.numerator);
            auto bottom = times_.find(ratio.denominator);
            if (top == times_.end() || bottom == times_.end()) {
                continue;
            }
            const double over = ratio.cpu_time ? top->second.first : top->second.second;
            const double under = ratio.cpu_time ? bottom->second.first : bottom->second.second;
            if (under > 0) {
                std::printf("%s: %.2f\n", ratio.label().c_str(), over / under);
            }
        }
    }

private:
    std::vector<Ratio> ratios_;
    // CPU and wall time per benchmark function.
    std::map<std::string, std::pair<double, double>> times_;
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

// The same with several ratios, printed in order after the table.
inline int run_with_ratios(int argc, char** argv, std::vector<Ratio> ratios)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace quendry::bench
