// The wordings of the local copy's rows and toasts on the "Local data and
// agents" subpage, composed without widgets.
#pragma once

#include "localdata/export/error.hpp"
#include "localdata/export/refresh.hpp"
#include "page/settings/privacy/namespace_job.hpp"
#include "storage/local_data.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::settings::privacy {

inline constexpr std::string_view NO_COPY_YET = "No copy on this computer yet.";
inline constexpr std::string_view SIGNED_OUT_TEXT = "This device is no longer signed in.";
inline constexpr std::string_view MOVING_TEXT = "Moving your copy…";

// What the "Copy" row summarises: present only when the record holds every
// fact of a finished refresh.
struct CopySummaryState {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::string synced_at;
};

std::optional<CopySummaryState> summary_state(const localdata::NamespaceRecord& record);

// "1 file · 1.5 KB · copied 1 minute ago", or the empty state's sentence.
std::string copy_summary(const std::optional<CopySummaryState>& state, std::chrono::system_clock::time_point now);
std::string size_text(std::uint64_t bytes);
// From the whole seconds since the copy was made; a future time is "just now".
std::string age_text(std::chrono::seconds age);

std::optional<std::string> skipped_entries_note(std::uint64_t count);

// The "Copy" row's subtitle for a record: the summary, and on a second line
// the skipped note when there is one.
std::string copy_row_text(const localdata::NamespaceRecord& record, std::chrono::system_clock::time_point now);

// What follows "Last refresh failed: ".
std::string refresh_error_text(const localdata::export_::CopyRefreshError& error);
// The "Copy" row after a failed refresh: what it said, then the failure.
std::string failed_refresh_row_text(std::string_view current, const localdata::export_::CopyRefreshError& error);

// The "Copy" row when the namespace could not be learned.
std::string namespace_error_text(const NamespaceFailure& failure);

// The "Location" row's subtitle.
struct LocationState {
    bool moving = false;
    bool chosen = false;
    bool folder_exists = false;
    // The copy folder when chosen, else the default copy root.
    std::string path;
};
std::string location_text(const LocationState& state);

// The toast after a removal that left files behind.
std::string remove_failure_title(std::string_view failure_text);

} // namespace quendry::page::settings::privacy
