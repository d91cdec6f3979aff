// navigation.json in the state directory: the last shown destination and
// the last sub-view ("canvas") of each destination that has them.
#pragma once

#include "core/record/codec.hpp"
#include "storage/io_error.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quendry::storage {

inline constexpr std::size_t NAVIGATION_MAX_BYTES = 4096;
inline constexpr std::size_t NAVIGATION_MAX_CANVASES = 10;

struct NavRecord {
    std::optional<std::string> destination {};
    std::map<std::string, std::string> canvases {};

    bool operator==(const NavRecord&) const = default;

    static constexpr std::string_view record_name = "NavRecord";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            optional("destination", &NavRecord::destination), defaulted("canvases", &NavRecord::canvases)};
    }
};

// Never fails: a missing, oversized or invalid file gives the default record.
NavRecord load_navigation_file(const std::optional<std::filesystem::path>& state_dir);
// Without a directory nothing is written and the save succeeds.
IoResult<> save_navigation_file(const std::optional<std::filesystem::path>& state_dir, const NavRecord& record);

} // namespace quendry::storage
