// local-data.json in the configuration directory: per account, the local
// copy's switch, facts and folder, and the MCP switch. The window, its
// worker jobs and the `--mcp-server` process all update it.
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

namespace quendry::localdata {

struct Retire {
    std::string base {};
    std::string generation {};

    bool operator==(const Retire&) const = default;

    static constexpr std::string_view record_name = "Retire";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("base", &Retire::base), required("generation", &Retire::generation)};
    }
};

struct NamespaceRecord {
    bool copy_enabled = false;
    bool mcp_enabled = false;
    std::optional<std::string> synced_at {};
    std::optional<std::uint64_t> files {};
    std::optional<std::uint64_t> bytes {};
    std::optional<std::string> directory {};
    std::uint64_t skipped = 0;
    std::optional<std::string> location {};
    std::optional<Retire> retire {};

    bool operator==(const NamespaceRecord&) const = default;

    static constexpr std::string_view record_name = "localdata::NamespaceRecord";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("copy_enabled", &NamespaceRecord::copy_enabled),
            defaulted("mcp_enabled", &NamespaceRecord::mcp_enabled), optional("synced_at", &NamespaceRecord::synced_at),
            optional("files", &NamespaceRecord::files), optional("bytes", &NamespaceRecord::bytes),
            optional("directory", &NamespaceRecord::directory), defaulted("skipped", &NamespaceRecord::skipped),
            optional("location", &NamespaceRecord::location), optional("retire", &NamespaceRecord::retire)};
    }
};

} // namespace quendry::localdata

namespace quendry::storage {

inline constexpr const char* LOCAL_DATA_FILE = "local-data.json";

using LocalData = AccountEntries<localdata::NamespaceRecord>;

// What a finished refresh of the copy found.
struct CopyFacts {
    std::string synced_at {};
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t skipped = 0;
};

LocalData load_local_data(const std::filesystem::path& dir);

localdata::NamespaceRecord local_data_or_default(const LocalData& loaded, const std::string& name_space);
localdata::NamespaceRecord local_data_or_default_str(const LocalData& loaded, std::string_view name_space);
localdata::NamespaceRecord local_data_entry(const std::filesystem::path& dir, const std::string& name_space);
localdata::NamespaceRecord local_data_entry_str(const std::filesystem::path& dir, std::string_view name_space);

// The one way to change an account's record in local-data.json. Under the
// file's lock (this process's threads and the `--mcp-server` process alike)
// it reads the file, hands the account's current record (the default record
// when it has none) to `change`, and writes the whole file back. Change
// only what the caller means to change, from the record handed in, never
// from a copy read earlier: that is what keeps another writer's change.
//
//   storage::update_local_data_entry(config_dir, ns, [](auto& record) { record.retire.reset(); });
//   storage::update_local_data_entry(config_dir, ns,
//       [&](auto& record) { record = storage::record_copy_sync(record, facts, folder); });
//
// An error is an I/O failure; the file is then as it was.
using LocalDataChange = std::function<void(localdata::NamespaceRecord&)>;
IoResult<Saved> update_local_data_entry(
    const std::filesystem::path& dir, std::string_view name_space, const LocalDataChange& change);

// The record after a finished refresh; writes nothing.
localdata::NamespaceRecord record_copy_sync(
    const localdata::NamespaceRecord& current, const CopyFacts& facts, std::string_view directory);
// The record after the copy was deleted; writes nothing.
localdata::NamespaceRecord clear_copy_facts(const localdata::NamespaceRecord& current);

} // namespace quendry::storage
