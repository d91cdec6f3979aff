#include "localdata/export/copy/record_io.hpp"

#include "storage/private_dir.hpp"

namespace quendry::localdata::export_::copy {

localdata::NamespaceRecord load_record(const std::filesystem::path& config_dir, std::string_view namespace_key)
{
    return storage::local_data_entry_str(config_dir, namespace_key);
}

storage::IoResult<> save_record(
    const std::filesystem::path& config_dir, std::string_view namespace_key, const localdata::NamespaceRecord& record)
{
    // Replaces the entry under the file's lock; the copy's own steps are the
    // only writers of these members, one job at a time.
    auto saved = storage::update_local_data_entry(
        config_dir, namespace_key, [&](localdata::NamespaceRecord& entry) { entry = record; });
    if (!saved) return std::unexpected(saved.error());
    return {};
}

storage::IoResult<> save_record_durably(
    const std::filesystem::path& config_dir, std::string_view namespace_key, const localdata::NamespaceRecord& record)
{
    if (auto saved = save_record(config_dir, namespace_key, record); !saved) return saved;
    return storage::fsync_path(config_dir);
}

} // namespace quendry::localdata::export_::copy
