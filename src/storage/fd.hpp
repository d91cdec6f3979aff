// A file descriptor that closes itself.
#pragma once

#include <unistd.h>

#include <utility>

namespace quendry::storage {

class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    // Move assignment is deleted, so a descriptor changes owner only by move construction or
    // release.
    Fd& operator=(Fd&&) = delete;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor back and leaves this object empty, so the caller must close it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace quendry::storage
