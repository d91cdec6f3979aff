// The built-in tables the catalogue is made from. Keys are unique in both
// tables, and every catalogue key has exactly one shelf row.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quendry::page::sources {

struct CatalogRow {
    std::string_view key;
    std::string_view name;
    std::uint8_t connect_mode;
};

struct ShelfRow {
    std::string_view key;
    std::uint8_t availability;
    std::uint8_t category;
};

extern const std::array<std::span<const CatalogRow>, 7> SOURCE_CATALOG;
extern const std::array<ShelfRow, 166> SHELF_TABLE;

} // namespace quendry::page::sources
