// An export archive opened for reading through libzip. libzip refuses a
// whole archive when one entry carries the UTF-8 flag over a name that is
// not valid UTF-8; such a name is meant to be read from code page 437
// instead, so the flag of exactly those entries is hidden from libzip while
// it reads. Every other byte reaches libzip as stored.
#pragma once

#include <zip.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

namespace quendry::localdata::export_::copy {

class OpenedArchive {
public:
    OpenedArchive(OpenedArchive&&) noexcept;
    OpenedArchive& operator=(OpenedArchive&&) = delete;
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;
    ~OpenedArchive();

    enum class Error : std::uint8_t { Io, NotZip };
    // Takes ownership of `fd`, also on failure.
    static std::expected<OpenedArchive, Error> open(int fd);

    zip_t* get() const { return zip_; }

private:
    OpenedArchive() = default;

    struct File;
    std::unique_ptr<File> file_;
    zip_t* zip_ = nullptr;
};

// Offsets of the bytes holding the UTF-8 flag of entries whose stored name
// is not valid UTF-8, in both their central and local headers, ascending.
// Whatever cannot be walked is left alone for libzip to judge.
std::vector<std::uint64_t> mislabelled_name_flags(int fd);

} // namespace quendry::localdata::export_::copy
