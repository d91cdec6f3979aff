#include "storage/local_sources.hpp"

namespace quendry::storage {

LocalSources load_local_sources(const std::filesystem::path& dir)
{
    return load_account_entries<localsource::NamespaceRecord>(dir / LOCAL_SOURCES_FILE);
}

localsource::NamespaceRecord local_sources_default(const LocalSources& loaded, std::string_view name_space)
{
    auto it = loaded.find(std::string(name_space));
    return it == loaded.end() ? localsource::NamespaceRecord {} : it->second;
}

localsource::NamespaceRecord local_sources_entry(const std::filesystem::path& dir, std::string_view name_space)
{
    return local_sources_default(load_local_sources(dir), name_space);
}

IoResult<Saved> update_local_sources_entry(
    const std::filesystem::path& dir, std::string_view name_space, const LocalSourcesChange& change)
{
    return update_account_entry<localsource::NamespaceRecord>(dir, LOCAL_SOURCES_FILE, name_space, change);
}

IoResult<Saved> forget_local_sources_entry(const std::filesystem::path& dir, std::string_view name_space)
{
    return update_account_entries<localsource::NamespaceRecord>(
        dir, LOCAL_SOURCES_FILE, [&](LocalSources& entries) { entries.erase(std::string(name_space)); });
}

} // namespace quendry::storage
