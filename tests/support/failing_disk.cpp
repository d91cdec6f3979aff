#include "support/failing_disk.hpp"

#include "storage/fd.hpp"
#include "support/process.hpp"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace quendry::test {

namespace fs = std::filesystem;

namespace {

// The tmpfs is smaller than the disk, so the disk can outgrow it.
constexpr const char* STORE_OPTIONS = "size=16m,mode=0700";
constexpr off_t DISK_BYTES = 32 << 20;

std::optional<DiskRefusal>& namespace_refusal()
{
    static std::optional<DiskRefusal> reason = DiskRefusal {"the program did not enter a mount namespace of its own"};
    return reason;
}

std::string errno_text(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// errno says whether this machine lacks what the disk needs, rather than
// the disk failing to come up.
bool machine_cannot(int error)
{
    return error == EPERM || error == EACCES || error == ENOENT || error == ENODEV || error == ENXIO;
}

DiskRefusal refusal(const std::string& what)
{
    bool cannot = machine_cannot(errno);
    return {errno_text(what), cannot};
}

struct Loop {
    std::string device;
    storage::Fd fd; // the device is released once this and the mount are gone
};

// Binds a free loop device to `image`.
std::expected<Loop, DiskRefusal> attach_loop(const fs::path& image)
{
    storage::Fd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (control.get() < 0) return std::unexpected(refusal("/dev/loop-control"));
    storage::Fd backing(::open(image.c_str(), O_RDWR | O_CLOEXEC));
    if (backing.get() < 0) return std::unexpected(refusal(image.string()));
    // Another program may take the free device between the two calls.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
        if (number < 0) return std::unexpected(refusal("LOOP_CTL_GET_FREE"));
        auto device = "/dev/loop" + std::to_string(number);
        storage::Fd loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
        if (loop.get() < 0) return std::unexpected(refusal(device));
        loop_config config {};
        config.fd = static_cast<__u32>(backing.get());
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) == 0) return Loop {device, std::move(loop)};
        if (errno != EBUSY) return std::unexpected(refusal("LOOP_CONFIGURE " + device));
    }
    return std::unexpected(DiskRefusal {"no loop device stayed free", false});
}

} // namespace

bool enter_private_mount_namespace()
{
    if (::geteuid() != 0) {
        namespace_refusal() = DiskRefusal {"mounting a disk needs root", true};
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        namespace_refusal() = refusal("unshare(CLONE_NEWNS)");
        return false;
    }
    // Inside a chroot "/" may be no mount point, and the mounts around it
    // are then private already.
    (void)::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    namespace_refusal().reset();
    return true;
}

struct FailingDisk::Mounted {
    fs::path store;
    fs::path mount_point;
    bool store_mounted = false;
    bool disk_mounted = false;

    fs::path filler() const { return store / "filler"; }

    ~Mounted()
    {
        std::error_code ignored;
        fs::remove(filler(), ignored);
        if (disk_mounted) (void)::umount2(mount_point.c_str(), MNT_DETACH);
        if (store_mounted) (void)::umount2(store.c_str(), MNT_DETACH);
    }
};

std::expected<FailingDisk, DiskRefusal> FailingDisk::mount_at(const fs::path& mount_point, const fs::path& scratch)
{
    if (auto reason = namespace_refusal()) return std::unexpected(*reason);
    auto mkfs = program("mkfs.ext2");
    if (!fs::path(mkfs).is_absolute()) {
        for (const char* dir : {"/usr/sbin", "/sbin"}) {
            if (fs::exists(fs::path(dir) / "mkfs.ext2")) mkfs = (fs::path(dir) / "mkfs.ext2").string();
        }
    }
    if (!fs::path(mkfs).is_absolute()) return std::unexpected(DiskRefusal {"mkfs.ext2 is missing (e2fsprogs)", true});

    auto mounted = std::make_unique<Mounted>();
    mounted->store = scratch;
    mounted->mount_point = mount_point;
    fs::create_directories(scratch);
    fs::create_directories(mount_point);
    if (::mount("tmpfs", scratch.c_str(), "tmpfs", 0, STORE_OPTIONS) != 0)
        return std::unexpected(refusal("mounting a tmpfs"));
    mounted->store_mounted = true;

    auto image = scratch / "disk.img";
    storage::Fd fd(::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0 || ::ftruncate(fd.get(), DISK_BYTES) != 0)
        return std::unexpected(DiskRefusal {errno_text("making the disk image"), false});
    // Blocks of one tmpfs page, so no new block shares a page the disk
    // already holds.
    auto made = run_process({mkfs, "-q", "-F", "-b", "4096", image.string()});
    if (made.exit_status != 0) return std::unexpected(DiskRefusal {"mkfs.ext2 failed: " + made.err, false});

    auto loop = attach_loop(image);
    if (!loop) return std::unexpected(loop.error());
    // Discarded blocks go back to holes in the backing file, so a new file
    // never lands on a page that a deleted one left allocated.
    if (::mount(loop->device.c_str(), mount_point.c_str(), "ext2", 0, "errors=continue,discard") != 0)
        return std::unexpected(refusal("mounting " + loop->device));
    mounted->disk_mounted = true;
    return FailingDisk(std::move(mounted));
}

FailingDisk::FailingDisk(std::unique_ptr<Mounted> mounted)
    : mounted_(std::move(mounted))
{
}

FailingDisk::FailingDisk(FailingDisk&&) noexcept = default;
FailingDisk::~FailingDisk() = default;

void FailingDisk::fail() const
{
    storage::Fd fd(::open(mounted_->filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    std::array<char, 1 << 16> zeros {};
    while (fd.get() >= 0 && ::write(fd.get(), zeros.data(), zeros.size()) > 0) { }
}

void FailingDisk::heal() const
{
    ::unlink(mounted_->filler().c_str());
}

const fs::path& FailingDisk::mount_point() const
{
    return mounted_->mount_point;
}

} // namespace quendry::test
