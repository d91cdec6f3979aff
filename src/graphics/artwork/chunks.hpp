#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace quendry::graphics::artwork {

// Cuts a flat list from its start into whole groups of N (triangles of three
// indices, joint sets and weights of four); entries after the last whole group
// are not used.
template <size_t N, typename T> std::vector<std::array<T, N>> chunk(std::span<const T> flat)
{
    std::vector<std::array<T, N>> groups(flat.size() / N);
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t k = 0; k < N; ++k) {
            groups[g][k] = flat[g * N + k];
        }
    }
    return groups;
}

} // namespace quendry::graphics::artwork
