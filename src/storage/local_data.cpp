#include "storage/local_data.hpp"

namespace quendry::storage {

LocalData load_local_data(const std::filesystem::path& dir)
{
    return load_account_entries<localdata::NamespaceRecord>(dir / LOCAL_DATA_FILE);
}

localdata::NamespaceRecord local_data_or_default_str(const LocalData& loaded, std::string_view name_space)
{
    auto it = loaded.find(std::string(name_space));
    return it == loaded.end() ? localdata::NamespaceRecord {} : it->second;
}

localdata::NamespaceRecord local_data_or_default(const LocalData& loaded, const std::string& name_space)
{
    return local_data_or_default_str(loaded, name_space);
}

localdata::NamespaceRecord local_data_entry_str(const std::filesystem::path& dir, std::string_view name_space)
{
    return local_data_or_default_str(load_local_data(dir), name_space);
}

localdata::NamespaceRecord local_data_entry(const std::filesystem::path& dir, const std::string& name_space)
{
    return local_data_entry_str(dir, name_space);
}

IoResult<Saved> update_local_data_entry(
    const std::filesystem::path& dir, std::string_view name_space, const LocalDataChange& change)
{
    return update_account_entry<localdata::NamespaceRecord>(dir, LOCAL_DATA_FILE, name_space, change);
}

localdata::NamespaceRecord record_copy_sync(
    const localdata::NamespaceRecord& current, const CopyFacts& facts, std::string_view directory)
{
    auto record = current;
    record.copy_enabled = true;
    record.synced_at = facts.synced_at;
    record.files = facts.files;
    record.bytes = facts.bytes;
    record.skipped = facts.skipped;
    record.directory = std::string(directory);
    return record;
}

localdata::NamespaceRecord clear_copy_facts(const localdata::NamespaceRecord& current)
{
    localdata::NamespaceRecord record;
    record.copy_enabled = current.copy_enabled;
    record.mcp_enabled = current.mcp_enabled;
    record.location = current.location;
    return record;
}

} // namespace quendry::storage
