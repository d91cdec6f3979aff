#pragma once

#include "storage/io_error.hpp"

#include <filesystem>
#include <string>
#include <utility>

namespace quendry::localdata::export_::copy {

// A file open for reading, closed when dropped.
class OpenFile {
public:
    explicit OpenFile(int fd)
        : fd_(fd)
    {
    }
    OpenFile(OpenFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    OpenFile& operator=(OpenFile&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~OpenFile();

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Following links.
storage::IoResult<OpenFile> open_file(const std::filesystem::path& path);

// The whole file, following links.
storage::IoResult<std::string> read_whole_file(const std::filesystem::path& path);

} // namespace quendry::localdata::export_::copy
