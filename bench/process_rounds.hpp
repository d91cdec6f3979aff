// Whole processes compared in rounds: each side runs once per round, in an
// order that turns every round so a busy machine slows both alike. For each
// side the median time, its 10th to 90th percentile and the largest peak
// memory of any run; for each side against the last (the reference) the
// ratio of the medians and the spread of the per-round ratios.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quendry::bench {

struct ProcessSample {
    double ms = 0;
    long max_rss_kb = 0;
};

double percentile(std::vector<double> values, double p);

// `run(side)` runs side number `side` once. One warm-up run of every side
// comes first and is not counted.
void run_rounds(const std::string& name, const std::vector<std::string>& labels, int rounds,
    const std::function<ProcessSample(std::size_t side)>& run);

} // namespace quendry::bench
