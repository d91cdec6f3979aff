#include "localdata/remove_tree.hpp"

#include <system_error>

namespace quendry::localdata {

std::expected<void, RemoveFailure> remove_tree(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        return std::unexpected(RemoveFailure {path, storage::IoError::from_errno(ec.value())});
    }
    return {};
}

std::string describe_remove_failure(const RemoveFailure& failure)
{
    return "could not remove " + failure.path.string() + ": " + failure.error.message;
}

} // namespace quendry::localdata
