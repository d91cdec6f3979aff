#include "support/folder_rights.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quendry::test {

namespace {

struct Caps {
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
};

bool read_caps(Caps& caps)
{
    return ::syscall(SYS_capget, &caps.header, caps.data) == 0;
}

bool write_caps(Caps& caps)
{
    return ::syscall(SYS_capset, &caps.header, caps.data) == 0;
}

constexpr std::uint32_t OVERRIDES = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

WithoutFolderRights::WithoutFolderRights()
{
    Caps caps;
    if (!read_caps(caps)) return;
    effective_ = caps.data[0].effective;
    if ((effective_ & OVERRIDES) == 0) return;
    caps.data[0].effective &= ~OVERRIDES;
    dropped_ = write_caps(caps);
}

WithoutFolderRights::~WithoutFolderRights()
{
    if (!dropped_) return;
    Caps caps;
    if (!read_caps(caps)) return;
    caps.data[0].effective = effective_;
    write_caps(caps);
}

bool can_write_in(const std::filesystem::path& dir)
{
    auto probe = dir / ".write-probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace quendry::test
