// navigation.json: the last destination and the last sub-view of the pages
// that have them. The window reaches the file only through these two calls,
// so the storage layer's own reader and writer can replace them in one place.
#pragma once

#include "storage/dirs.hpp"
#include "storage/io_error.hpp"

#include <map>
#include <optional>
#include <string>

namespace quendry::window::restore {

struct NavRecord {
    std::optional<std::string> destination;
    std::map<std::string, std::string> canvases;

    bool operator==(const NavRecord&) const = default;
};

// 1 to 32 letters a to z.
bool is_valid_id(std::string_view text);

// Never fails: anything unreadable gives the default record.
NavRecord load_navigation_file(const storage::OptPath& state_dir);

// With no directory, succeeds without writing.
storage::IoResult<> save_navigation_file(const storage::OptPath& state_dir, const NavRecord& record);

// The indented text the file holds.
std::string encode_navigation(const NavRecord& record);
NavRecord decode_navigation(std::string_view text);

} // namespace quendry::window::restore
