// A real disk that loses writes on demand: an ext2 file system on a loop
// device whose backing file is sparse on a small tmpfs. While the tmpfs is
// full, every block the disk never held before fails at write-back with an
// I/O error, as a failing disk's would, and nothing else notices; emptying
// the tmpfs heals it. Mounting needs root, loop devices, mkfs.ext2 and a
// mount namespace of the program's own, so nothing stays mounted after it.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace quendry::test {

// Call before any thread starts (a namespace-scope initialiser does): a
// process with threads cannot leave its mount namespace. False, with the
// reason kept for FailingDisk::mount_at, when it cannot.
bool enter_private_mount_namespace();

// Why no disk came up, and whether that is because this machine cannot
// make one (no root, no loop devices, no mkfs.ext2) rather than a fault.
struct DiskRefusal {
    std::string reason;
    bool machine_cannot = false;
};

class FailingDisk {
public:
    // Mounts a fresh disk at `mount_point` (made when missing), its backing
    // store in `scratch`.
    static std::expected<FailingDisk, DiskRefusal> mount_at(
        const std::filesystem::path& mount_point, const std::filesystem::path& scratch);

    FailingDisk(FailingDisk&&) noexcept;
    FailingDisk& operator=(FailingDisk&&) = delete;
    ~FailingDisk();

    // From now on, writing back a block the disk never held fails.
    void fail() const;
    void heal() const;

    const std::filesystem::path& mount_point() const;

private:
    struct Mounted;
    explicit FailingDisk(std::unique_ptr<Mounted> mounted);
    std::unique_ptr<Mounted> mounted_;
};

} // namespace quendry::test
