#include "localdata/export/copy/claim.hpp"

#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/open.hpp"
#include "localdata/remove_tree.hpp"
#include "storage/fd.hpp"
#include "storage/private_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace quendry::localdata::export_::copy {

namespace {

using storage::Fd;

Fd open_dir(const std::filesystem::path& path)
{
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd open_dir_at(int parent, const char* name)
{
    return Fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool lock(int fd, int how)
{
    while (::flock(fd, how) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

} // namespace

storage::IoResult<GenerationClaim> GenerationClaim::create(
    const std::filesystem::path& folder, std::string_view generation)
{
    auto parent = open_dir(folder);
    if (parent.get() < 0) return std::unexpected(storage::IoError::from_errno(errno));
    // Without a lock (a file system that has none) the write goes on
    // unprotected; the sweep cannot lock there either and removes nothing.
    (void)lock(parent.get(), LOCK_EX);
    const auto dir = folder / std::string(generation);
    if (auto secured = storage::secure_dir(dir); !secured) return std::unexpected(secured.error());
    auto own = open_dir(dir);
    if (own.get() < 0) return std::unexpected(storage::IoError::from_errno(errno));
    (void)lock(own.get(), LOCK_EX | LOCK_NB);
    return GenerationClaim(own.release());
}

GenerationClaim::GenerationClaim(GenerationClaim&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{
}

GenerationClaim::~GenerationClaim()
{
    if (fd_ >= 0) ::close(fd_);
}

void sweep_abandoned_generations(const std::filesystem::path& root, const std::filesystem::path& folder,
    std::string_view namespace_key, std::string_view keep)
{
    struct Abandoned {
        std::string name;
        Fd held;
    };
    std::vector<Abandoned> abandoned;
    {
        auto parent = open_dir(folder);
        if (parent.get() < 0 || !lock(parent.get(), LOCK_EX)) return;
        DIR* listing = ::fdopendir(::dup(parent.get()));
        if (!listing) return;
        while (auto* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name == keep || !is_generation_of(name, namespace_key)) continue;
            // Only a real folder that no write holds; the link or file
            // that happens to carry such a name is not ours to remove.
            auto held = open_dir_at(::dirfd(listing), entry->d_name);
            if (held.get() < 0 || !lock(held.get(), LOCK_EX | LOCK_NB)) continue;
            abandoned.push_back({std::string(name), std::move(held)});
        }
        ::closedir(listing);
    }
    // Read only now: a write releases its claim after it made its
    // generation current, so a name taken before could be stale.
    const auto current = read_current(root);
    for (const auto& folder_entry : abandoned) {
        if (current && current->namespace_ == folder_entry.name) continue;
        (void)remove_tree(folder / folder_entry.name);
    }
}

} // namespace quendry::localdata::export_::copy
