#include "storage/state_file.hpp"

#include "storage/atomic_writer.hpp"
#include "storage/private_dir.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quendry::storage {

std::optional<std::string> read_state_file(const std::filesystem::path& path, std::optional<std::size_t> max_bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buf[8192];
    while (true) {
        auto r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        bytes.append(buf, static_cast<std::size_t>(r));
        // Read one byte past the limit at most: enough to know it is too large.
        if (max_bytes && bytes.size() > *max_bytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

IoResult<> write_state_file(const std::filesystem::path& dir, std::string_view name, std::string_view bytes)
{
    if (auto made = create_dir_all(dir); !made) return made;
    return write_atomic(dir, dir / name, bytes, 0600);
}

bool is_valid_view_id(std::string_view text)
{
    return !text.empty() && text.size() <= 32 && std::ranges::all_of(text, [](char c) { return c >= 'a' && c <= 'z'; });
}

bool is_account_namespace(std::string_view text)
{
    return text.size() == 24
        && std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace quendry::storage
