// today-record.json in the state directory: per account, the order of the
// Today metric tiles when it differs from the default order.
#pragma once

#include "core/record/codec.hpp"
#include "storage/account_entries.hpp"
#include "storage/io_error.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::storage {

inline constexpr std::size_t TODAY_RECORD_MAX_BYTES = 8192;
inline constexpr std::size_t TODAY_RECORD_MAX_LAYOUTS = 32;

inline constexpr std::array<std::string_view, 7> DEFAULT_LAYOUT {
    "sleep_hours", "steps", "active_energy", "workout_minutes", "resting_hr", "hrv", "screen_time_hours"};

using Layouts = std::map<std::string, std::vector<std::string>>;

struct Record {
    Layouts layouts {};

    static constexpr std::string_view record_name = "Record";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("layouts", &Record::layouts)};
    }
};

// Never fails. A damaged member is dropped alone; more than 32 members
// drop them all.
Layouts load_today_record(const std::optional<std::filesystem::path>& state_dir);
// The stored order of the namespace, known keys only, or the default order.
// The known keys of a stored order, first occurrence kept; an order with
// none gives the default. The Today page arranges its cards by this too.
std::vector<std::string> normalize_layout(const std::vector<std::string>& stored);

std::vector<std::string> today_layout(
    const std::optional<std::filesystem::path>& state_dir, std::string_view name_space);
// Stores the order (the default order removes the member), locked like
// every per-account file (storage/account_entries.hpp). A save that would
// leave a file the reader refuses (a 33rd layout, more than 8192 bytes, a
// key that is no account namespace) fails and leaves the file as it was.
IoResult<Saved> save_today_layout(const std::optional<std::filesystem::path>& state_dir, std::string_view name_space,
    const std::vector<std::string>& order);

} // namespace quendry::storage
