#include "process_rounds.hpp"

#include <algorithm>
#include <cstdio>

namespace quendry::bench {

double percentile(std::vector<double> values, double p)
{
    std::ranges::sort(values);
    auto at = p * static_cast<double>(values.size() - 1);
    auto low = static_cast<std::size_t>(at);
    auto high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

void run_rounds(const std::string& name, const std::vector<std::string>& labels, int rounds,
    const std::function<ProcessSample(std::size_t side)>& run)
{
    const auto n = labels.size();
    std::vector<std::vector<ProcessSample>> samples(n);
    for (std::size_t s = 0; s < n; ++s)
        run(s); // warm the page cache
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < n; ++k) {
            auto s = (k + static_cast<std::size_t>(r)) % n;
            samples[s].push_back(run(s));
        }
    }

    std::printf("\n%s (%d rounds)\n", name.c_str(), rounds);
    std::vector<double> medians(n);
    for (std::size_t s = 0; s < n; ++s) {
        std::vector<double> ms;
        long rss = 0;
        for (auto& sample : samples[s]) {
            ms.push_back(sample.ms);
            rss = std::max(rss, sample.max_rss_kb);
        }
        medians[s] = percentile(ms, 0.5);
        std::printf("  %-28s median %8.2f ms  (p10 %8.2f, p90 %8.2f)  peak memory %7.1f MB\n", labels[s].c_str(),
            medians[s], percentile(ms, 0.1), percentile(ms, 0.9), static_cast<double>(rss) / 1024.0);
    }
    const auto& reference = samples[n - 1];
    for (std::size_t s = 0; s + 1 < n; ++s) {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < samples[s].size(); ++r)
            ratios.push_back(samples[s][r].ms / reference[r].ms);
        std::printf("  ratio %s / %s: %.2f  (per-round p10 %.2f, p90 %.2f)\n", labels[s].c_str(), labels[n - 1].c_str(),
            medians[s] / medians[n - 1], percentile(ratios, 0.1), percentile(ratios, 0.9));
    }
    std::fflush(stdout);
}

} // namespace quendry::bench
