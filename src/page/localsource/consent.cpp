/*
 * Edits a ConsentRecord in memory and reads, updates or forgets the stored record of one namespace
 * under a config directory through storage. The record edits have the shape of the callback
 * change_consent hands to storage::update_local_sources_entry. utc_now_rfc3339 gives the time text
 * record_read stores.
 */
#include "page/localsource/consent.hpp"

#include "core/gobj.hpp"

#include <algorithm>

namespace quendry::page::localsource {

void allow_reading(ConsentRecord& record)
{
    record.calendars_enabled = true;
}

// Switching off also drops the last read's time and counts, so no stale summary stays.
void stop_reading(ConsentRecord& record)
{
    record.calendars_enabled = false;
    record.read_at.reset();
    record.events.reset();
    record.skipped.reset();
}

// Ticking twice keeps one entry; unticking removes every copy of the uid.
void set_ticked(ConsentRecord& record, const std::string& uid, bool ticked)
{
    auto& uids = record.calendar_uids;
    if (!ticked) {
        std::erase(uids, uid);
        return;
    }
    if (std::ranges::find(uids, uid) == uids.end()) uids.push_back(uid);
}

void record_read(ConsentRecord& record, std::string read_at, std::uint64_t events, std::uint64_t skipped)
{
    record.read_at = std::move(read_at);
    record.events = events;
    record.skipped = skipped;
}

// Returns only whether storage succeeded; its error is dropped.
bool change_consent(const std::filesystem::path& config_dir, std::string_view name_space,
    const std::function<void(ConsentRecord&)>& change)
{
    return storage::update_local_sources_entry(config_dir, name_space, change).has_value();
}

ConsentRecord load_consent(const std::filesystem::path& config_dir, std::string_view name_space)
{
    return storage::local_sources_entry(config_dir, name_space);
}

bool forget_consent(const std::filesystem::path& config_dir, std::string_view name_space)
{
    return storage::forget_local_sources_entry(config_dir, name_space).has_value();
}

std::string utc_now_rfc3339()
{
    std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> now(g_date_time_new_now_utc(), &g_date_time_unref);
    // Whole seconds with a "Z" suffix, no fraction.
    core::gobj::GStr text(g_date_time_format(now.get(), "%Y-%m-%dT%H:%M:%SZ"));
    return text.str();
}

} // namespace quendry::page::localsource
