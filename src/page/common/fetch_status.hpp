#pragma once

#include <cstdint>

namespace quendry::page::common {

// How a view treats the data of its fetch slot. Stored as one byte.
enum class FetchStatus : std::uint8_t {
    NotLoaded = 0,
    Loaded = 1,
    Refreshing = 2,
    Failed = 3,
};

} // namespace quendry::page::common
