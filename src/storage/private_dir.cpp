#include "storage/private_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <format>

namespace quendry::storage {

IoResult<> create_dir_all(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return std::unexpected(IoError::from_errno(ec.value()));
    return {};
}

IoResult<> enforce_private_mode(const std::filesystem::path& path, std::string_view label)
{
    if (::chmod(path.c_str(), 0700) != 0) return std::unexpected(IoError::from_errno(errno));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
    auto mode = st.st_mode & 0777;
    if (mode == 0700) return {};
    return std::unexpected(
        IoError::other(std::format("{}: {} ended at mode {:o}, not 0700", label, path.native(), mode)));
}

IoResult<> secure_dir(const std::filesystem::path& path)
{
    if (auto made = create_dir_all(path); !made) return made;
    return enforce_private_mode(path, "secure_dir");
}

IoResult<std::filesystem::path> secure_child_dir(const std::filesystem::path& parent, std::string_view name)
{
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::unexpected(
            IoError::not_found(std::format("secure_child_dir: parent {} is missing", parent.native())));
    }
    auto child = parent / name;
    if (::mkdir(child.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(IoError::from_errno(errno));
    if (auto ok = enforce_private_mode(child, "secure_child_dir"); !ok) return std::unexpected(ok.error());
    return child;
}

IoResult<> secure_existing_dir(const std::filesystem::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
    if (S_ISDIR(st.st_mode)) return enforce_private_mode(path, "secure_existing_dir");
    if (S_ISLNK(st.st_mode)) {
        return std::unexpected(
            IoError::invalid_input(std::format("secure_existing_dir: {} is a symlink", path.native())));
    }
    return std::unexpected(
        IoError::invalid_input(std::format("secure_existing_dir: {} is not a directory", path.native())));
}

IoResult<> fsync_path(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return std::unexpected(IoError::from_errno(err));
    return {};
}

} // namespace quendry::storage
