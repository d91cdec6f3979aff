// local-sources.json in the configuration directory: per account, the
// consent to read this computer's calendars and the last reading.
#pragma once

#include "core/record/codec.hpp"
#include "storage/account_entries.hpp"
#include "storage/io_error.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localsource {

struct NamespaceRecord {
    bool calendars_enabled = false;
    std::vector<std::string> calendar_uids {};
    std::optional<std::string> read_at {};
    std::optional<std::uint64_t> events {};
    std::optional<std::uint64_t> skipped {};

    bool operator==(const NamespaceRecord&) const = default;

    static constexpr std::string_view record_name = "localsource::NamespaceRecord";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("calendars_enabled", &NamespaceRecord::calendars_enabled),
            defaulted("calendar_uids", &NamespaceRecord::calendar_uids), optional("read_at", &NamespaceRecord::read_at),
            optional("events", &NamespaceRecord::events), optional("skipped", &NamespaceRecord::skipped)};
    }
};

} // namespace quendry::localsource

namespace quendry::storage {

inline constexpr const char* LOCAL_SOURCES_FILE = "local-sources.json";

using LocalSources = AccountEntries<localsource::NamespaceRecord>;

LocalSources load_local_sources(const std::filesystem::path& dir);
localsource::NamespaceRecord local_sources_default(const LocalSources& loaded, std::string_view name_space);
localsource::NamespaceRecord local_sources_entry(const std::filesystem::path& dir, std::string_view name_space);
// The one way to change an account's record in local-sources.json: under
// the file's lock, hands the account's current record (the default when it
// has none) to `change` and writes the whole file back (see
// storage/account_entries.hpp).
using LocalSourcesChange = std::function<void(localsource::NamespaceRecord&)>;
IoResult<Saved> update_local_sources_entry(
    const std::filesystem::path& dir, std::string_view name_space, const LocalSourcesChange& change);
// Locked as well. Writes the file also when the namespace had no entry.
IoResult<Saved> forget_local_sources_entry(const std::filesystem::path& dir, std::string_view name_space);

} // namespace quendry::storage
