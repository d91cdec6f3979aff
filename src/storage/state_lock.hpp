// Serialises the read-modify-write of one state file: the window's main
// thread, its worker jobs and a separate `--mcp-server` process each load
// the whole file, change one account's entry and write it back, so two of
// them at once would lose one change. A mutex orders the threads of this
// process; an advisory lock (flock) on a lock file beside the state file
// orders the processes.
#pragma once

#include "storage/io_error.hpp"

#include <filesystem>
#include <mutex>
#include <string_view>

namespace quendry::storage {

class StateLock {
public:
    // Blocks until the lock on dir/.<file_name>.lock is held; creates `dir`
    // and the lock file (mode 0600) when missing.
    static IoResult<StateLock> acquire(const std::filesystem::path& dir, std::string_view file_name);

    StateLock(StateLock&& other) noexcept;
    StateLock& operator=(StateLock&&) = delete;
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    ~StateLock();

private:
    StateLock(std::unique_lock<std::mutex> guard, int fd)
        : guard_(std::move(guard))
        , fd_(fd)
    {
    }

    std::unique_lock<std::mutex> guard_;
    int fd_ = -1;
};

} // namespace quendry::storage
