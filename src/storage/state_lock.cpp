#include "storage/state_lock.hpp"

#include "storage/private_dir.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quendry::storage {

namespace {

// One mutex per lock file for the life of the process.
std::mutex& mutex_for(const std::string& path)
{
    static std::mutex registry_guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> registry;
    std::lock_guard lock(registry_guard);
    auto& slot = registry[path];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

} // namespace

IoResult<StateLock> StateLock::acquire(const std::filesystem::path& dir, std::string_view file_name)
{
    auto path = dir / ("." + std::string(file_name) + ".lock");
    std::unique_lock guard(mutex_for(path.native()));
    if (auto made = create_dir_all(dir); !made) return std::unexpected(made.error());
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        return std::unexpected(IoError::from_errno(err));
    }
    return StateLock(std::move(guard), fd);
}

StateLock::StateLock(StateLock&& other) noexcept
    : guard_(std::move(other.guard_))
    , fd_(std::exchange(other.fd_, -1))
{
}

StateLock::~StateLock()
{
    // Closing the descriptor releases the advisory lock.
    if (fd_ >= 0) ::close(fd_);
}

} // namespace quendry::storage
