#include "page/settings/privacy/copy_texts.hpp"

#include "core/rfc3339.hpp"

#include <format>

namespace quendry::page::settings::privacy {

namespace export_ = localdata::export_;

namespace {

std::string counted(std::int64_t count, std::string_view unit)
{
    if (count == 1) return std::format("1 {} ago", unit);
    return std::format("{} {}s ago", count, unit);
}

} // namespace

std::optional<CopySummaryState> summary_state(const localdata::NamespaceRecord& record)
{
    if (!record.files || !record.bytes || !record.synced_at) return std::nullopt;
    return CopySummaryState {*record.files, *record.bytes, *record.synced_at};
}

std::string size_text(std::uint64_t bytes)
{
    constexpr double KIB = 1024.0;
    constexpr double MIB = KIB * 1024.0;
    constexpr double GIB = MIB * 1024.0;
    auto amount = static_cast<double>(bytes);
    if (bytes < 1024) return std::format("{} B", bytes);
    if (bytes < 1048576) return std::format("{:.1f} KB", amount / KIB);
    if (bytes < 1073741824) return std::format("{:.1f} MB", amount / MIB);
    return std::format("{:.1f} GB", amount / GIB);
}

std::string age_text(std::chrono::seconds age)
{
    auto s = age.count();
    if (s <= 59) return "just now";
    if (s <= 3599) return counted(s / 60, "minute");
    if (s <= 86399) return counted(s / 3600, "hour");
    return counted(s / 86400, "day");
}

std::string copy_summary(const std::optional<CopySummaryState>& state, std::chrono::system_clock::time_point now)
{
    if (!state) return std::string(NO_COPY_YET);
    // A time that does not read counts as now rather than hiding the copy.
    auto synced = core::parse_rfc3339(state->synced_at);
    std::chrono::seconds age {0};
    if (synced) age = std::chrono::seconds(core::elapsed_seconds(now, *synced));
    auto files = state->files == 1 ? std::string("1 file") : std::format("{} files", state->files);
    return std::format("{} · {} · copied {}", files, size_text(state->bytes), age_text(age));
}

std::optional<std::string> skipped_entries_note(std::uint64_t count)
{
    if (count == 0) return std::nullopt;
    if (count == 1) return "1 entry was skipped because it did not match a copied category.";
    return std::format("{} entries were skipped because they did not match a copied category.", count);
}

std::string copy_row_text(const localdata::NamespaceRecord& record, std::chrono::system_clock::time_point now)
{
    auto text = copy_summary(summary_state(record), now);
    if (auto note = skipped_entries_note(record.skipped)) text += "\n" + *note;
    return text;
}

std::string refresh_error_text(const export_::CopyRefreshError& error)
{
    using Kind = export_::CopyRefreshError::Kind;
    switch (error.kind) {
    case Kind::SignedOut:
        return std::string(SIGNED_OUT_TEXT);
    case Kind::Client:
        return export_::export_error_text(error.client);
    case Kind::Download:
    case Kind::Write:
        return error.text;
    case Kind::Staging:
        return "The local copy could not be written to disk.";
    case Kind::Superseded:
        return "The copy was not saved because something changed before it finished.";
    case Kind::Unavailable:
        return "Your copy's folder isn't available right now. Reconnect its disk, or choose another folder in "
               "Settings.";
    }
    return error.text;
}

std::string failed_refresh_row_text(std::string_view current, const export_::CopyRefreshError& error)
{
    return std::format("{}\nLast refresh failed: {}", current, refresh_error_text(error));
}

std::string namespace_error_text(const NamespaceFailure& failure)
{
    if (failure.kind == NamespaceFailure::Kind::NoCredential) return std::string(SIGNED_OUT_TEXT);
    return export_::export_error_text(failure.error);
}

std::string location_text(const LocationState& state)
{
    if (state.moving) return std::string(MOVING_TEXT);
    if (state.chosen && !state.folder_exists) {
        return state.path + "\nThis folder isn't available right now. Reconnect its disk, or choose another folder.";
    }
    return state.path;
}

std::string remove_failure_title(std::string_view failure_text)
{
    return std::format("Couldn't remove every file: {}", failure_text);
}

} // namespace quendry::page::settings::privacy
