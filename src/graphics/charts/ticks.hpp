#pragma once

#include <cstddef>
#include <vector>

namespace quendry::graphics::charts {

// Indices of up to k tick marks spread evenly over n items, the first and the
// last included, in increasing order without repeats.
std::vector<std::size_t> tick_indices(std::size_t n, std::size_t k);

} // namespace quendry::graphics::charts
