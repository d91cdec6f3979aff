/*
 * Picks evenly spaced indices by integer division: n 10 and k 4 give 0, 3, 6, 9.
 */
#include "graphics/charts/ticks.hpp"

#include <algorithm>

namespace quendry::graphics::charts {

std::vector<std::size_t> tick_indices(std::size_t n, std::size_t k)
{
    if (n == 0 || k == 0) return {};
    // A k of 1 yields only the first item, not the last.
    if (n == 1 || k == 1) return {0};
    std::size_t count = std::min(n, k);
    std::vector<std::size_t> ticks;
    ticks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t index = i * (n - 1) / (count - 1);
        if (ticks.empty() || ticks.back() != index) ticks.push_back(index);
    }
    return ticks;
}

} // namespace quendry::graphics::charts
