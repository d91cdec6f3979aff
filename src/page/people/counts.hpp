#pragma once

#include <cstdint>
#include <limits>

namespace quendry::page::people {

// Server counts added up for a sentence or a chart stop at the largest
// value instead of wrapping round to a small, wrong number.
constexpr std::uint64_t add_counts(std::uint64_t a, std::uint64_t b)
{
    constexpr auto top = std::numeric_limits<std::uint64_t>::max();
    return b > top - a ? top : a + b;
}

} // namespace quendry::page::people
