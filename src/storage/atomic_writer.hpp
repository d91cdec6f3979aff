// Every file the program writes goes through here: the bytes go to a hidden
// temporary beside the target, are synced, and a rename puts them in place,
// so a reader sees the old file or the new one and never a part of either.
// After a successful rename, temporaries of the same target left by
// processes that no longer exist are swept away.
//
// A folder that its writer made, alone writes into and shows no one until
// it is complete (a generation of the local copy) is flushed and swept once
// by that writer instead, after its last file: listing it after each of
// its many files made writing n files cost n listings of up to n entries,
// and a flush of each tiny file costs a disk round trip of its own.
//
// That one flush is a syncfs, which reports only the write-back errors of
// the file system that its descriptor has not seen, sampled when the
// descriptor is opened; another program's syncfs may collect an error
// first. So the descriptor is opened before the folder's first file is
// written and kept until the flush: an error that lost a file in between is
// reported whoever else saw it.
#pragma once

#include "storage/fd.hpp"
#include "storage/io_error.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quendry::storage {

// n random bytes from /dev/urandom as 2n lowercase hexadecimal digits.
IoResult<std::string> random_hex_suffix(std::size_t n);

// Who else sees the folder, and so when its files reach the disk and its
// stale temporaries go.
enum class FolderUse : std::uint8_t {
    Shared, // each file flushed before its rename, the target's temporaries swept after it
    Owned, // the owner flushes an OwnedFolder and calls sweep_stale_temporaries once
};

struct UniqueTemp {
    std::filesystem::path path;
    int fd = -1;
};

// Creates "." + file_name + ".tmp-<pid>-<16 hex>" in `dir` exclusively,
// retrying a name collision up to eight times. A file name too long for
// that to fit in one name is cut short in it.
IoResult<UniqueTemp> create_unique_temp(const std::filesystem::path& dir, std::string_view file_name, mode_t mode);

class AtomicWriter {
public:
    AtomicWriter(AtomicWriter&& other) noexcept;
    AtomicWriter& operator=(AtomicWriter&&) = delete;
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    // An uncommitted writer removes its temporary file.
    ~AtomicWriter();

    // The directory must exist; it is not created here.
    static IoResult<AtomicWriter> open(const std::filesystem::path& dir, const std::filesystem::path& final_path,
        mode_t mode, FolderUse use = FolderUse::Shared);

    IoResult<> write(std::span<const std::byte> bytes);
    IoResult<> write(std::string_view text);
    IoResult<> finish();

    const std::filesystem::path& temp_path() const { return temp_path_; }

private:
    AtomicWriter() = default;
    void sweep_stale() const;

    std::filesystem::path dir_;
    std::filesystem::path final_path_;
    std::filesystem::path temp_path_;
    std::string file_name_;
    int fd_ = -1;
    FolderUse use_ = FolderUse::Shared;
    bool finished_ = false;
    bool committed_ = false;
};

// Open, write everything, finish. On any failure the target is untouched
// and the temporary file is gone.
IoResult<> write_atomic(const std::filesystem::path& dir, const std::filesystem::path& final_path,
    std::string_view bytes, mode_t mode, FolderUse use = FolderUse::Shared);

// Removes the temporaries of every target in `dir` whose process no longer
// exists, in one listing. Nothing here fails: what cannot be listed or
// removed stays.
void sweep_stale_temporaries(const std::filesystem::path& dir);

// The flush of a folder written with FolderUse::Owned; open it before the
// folder's first file is written.
class OwnedFolder {
public:
    static IoResult<OwnedFolder> open(const std::filesystem::path& dir);

    // Puts everything written into the folder since it was opened on stable
    // storage at once: its file system is flushed whole (which takes every
    // file of the folder along), then the folder itself. Any write-back
    // error since the opening fails it.
    IoResult<> flush() const;

private:
    explicit OwnedFolder(Fd fd)
        : fd_(std::move(fd))
    {
    }
    Fd fd_;
};

} // namespace quendry::storage
