// The person's consent to read this computer's calendars, as kept in the
// account's entry of local-sources.json: each change is a pure step on the
// record, and one function loads, changes and saves it.
#pragma once

#include "storage/local_sources.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quendry::page::localsource {

using ConsentRecord = quendry::localsource::NamespaceRecord;

void allow_reading(ConsentRecord& record);
// Keeps the ticked calendars, so turning reading on again restores them.
void stop_reading(ConsentRecord& record);
// Ticking appends once; unticking removes every occurrence.
void set_ticked(ConsentRecord& record, const std::string& uid, bool ticked);
void record_read(ConsentRecord& record, std::string read_at, std::uint64_t events, std::uint64_t skipped);

// Loads the account's record, applies `change` and saves the whole file.
// A failure to save is the caller's to ignore: the in-memory state goes on.
bool change_consent(const std::filesystem::path& config_dir, std::string_view name_space,
    const std::function<void(ConsentRecord&)>& change);
ConsentRecord load_consent(const std::filesystem::path& config_dir, std::string_view name_space);
bool forget_consent(const std::filesystem::path& config_dir, std::string_view name_space);

// The current time in UTC as RFC 3339 text, to the second.
std::string utc_now_rfc3339();

} // namespace quendry::page::localsource
