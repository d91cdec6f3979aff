#pragma once

#include "storage/io_error.hpp"

#include <filesystem>
#include <string>

namespace quendry::localdata::export_::copy {

// The whole file, following links.
storage::IoResult<std::string> read_whole_file(const std::filesystem::path& path);

} // namespace quendry::localdata::export_::copy
