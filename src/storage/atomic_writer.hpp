// Every file the program writes goes through here: the bytes go to a hidden
// temporary beside the target, are synced, and a rename puts them in place,
// so a reader sees the old file or the new one and never a part of either.
// After a successful rename, temporaries of the same target left by
// processes that no longer exist are swept away.
#pragma once

#include "storage/io_error.hpp"

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quendry::storage {

// n random bytes from /dev/urandom as 2n lowercase hexadecimal digits.
IoResult<std::string> random_hex_suffix(std::size_t n);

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
    static IoResult<AtomicWriter> open(
        const std::filesystem::path& dir, const std::filesystem::path& final_path, mode_t mode);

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
    bool finished_ = false;
    bool committed_ = false;
};

// Open, write everything, finish. On any failure the target is untouched
// and the temporary file is gone.
IoResult<> write_atomic(
    const std::filesystem::path& dir, const std::filesystem::path& final_path, std::string_view bytes, mode_t mode);

} // namespace quendry::storage
