// The local copy's reads and writes of its namespace's record in
// local-data.json, kept in one place.
#pragma once

#include "storage/local_data.hpp"

#include <filesystem>
#include <string_view>

namespace quendry::localdata::export_::copy {

localdata::NamespaceRecord load_record(const std::filesystem::path& config_dir, std::string_view namespace_key);
storage::IoResult<> save_record(
    const std::filesystem::path& config_dir, std::string_view namespace_key, const localdata::NamespaceRecord& record);
// Saves the record and flushes the folder, so the change survives a crash.
storage::IoResult<> save_record_durably(
    const std::filesystem::path& config_dir, std::string_view namespace_key, const localdata::NamespaceRecord& record);

} // namespace quendry::localdata::export_::copy
