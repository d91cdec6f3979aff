#include "localdata/export/copy/file_read.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendry::localdata::export_::copy {

OpenFile::~OpenFile()
{
    if (fd_ >= 0) ::close(fd_);
}

storage::IoResult<OpenFile> open_file(const std::filesystem::path& path)
{
    OpenFile file {::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd() < 0) return std::unexpected(storage::IoError::from_errno(errno));
    return file;
}

storage::IoResult<std::string> read_whole_file(const std::filesystem::path& path)
{
    auto opened = open_file(path);
    if (!opened) return std::unexpected(opened.error());
    auto& file = *opened;
    struct stat st {};
    std::string out;
    // Read straight into the text; a file that grows meanwhile is read on
    // in steps until its end.
    std::size_t size = 0;
    std::size_t step = 65536;
    if (::fstat(file.fd(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        step = static_cast<std::size_t>(st.st_size) + 1;
    }
    int failure = 0;
    while (true) {
        bool at_end = false;
        // Grows without clearing the new room first; read() fills it.
        out.resize_and_overwrite(size + step, [&](char* data, std::size_t room) {
            while (size < room) {
                auto n = ::read(file.fd(), data + size, room - size);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) failure = errno;
                if (n <= 0) {
                    at_end = true;
                    break;
                }
                size += static_cast<std::size_t>(n);
            }
            return size;
        });
        if (failure) return std::unexpected(storage::IoError::from_errno(failure));
        if (at_end) break;
        step = 65536;
    }
    return out;
}

} // namespace quendry::localdata::export_::copy
