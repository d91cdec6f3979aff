/*
 * Writes files through a hidden temporary: create_unique_temp makes an exclusive file beside the
 * target and AtomicWriter writes into it. finish closes it (syncing first for a shared folder),
 * renames it onto the target and, for a shared folder, sweeps that target's leftover temporaries.
 * Each temporary's name carries its creator's process id, which both sweeps parse back to decide
 * whether the owner still runs. The destructor removes any temporary that was never renamed.
 */
#include "storage/atomic_writer.hpp"

#include <glib.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <utility>

namespace quendry::storage {

namespace {

// A collision comes from a leftover file or a racing writer; if eight fresh 16-digit suffixes all
// collide, the last EEXIST is returned.
constexpr int MAX_TEMP_ATTEMPTS = 8;

IoError already_finished()
{
    return IoError::other("AtomicWriter already finished");
}

// The last path segment, or none for "/", "" and paths ending in "." or "..".
std::optional<std::string> file_name_of(const std::filesystem::path& path)
{
    std::string_view text = path.native();
    // Trailing slashes are dropped first, so "a/b/" gives "b"; a name that is not valid UTF-8 is
    // rejected as well.
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    auto slash = text.rfind('/');
    auto name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::nullopt;
    return std::string(name);
}

// The process id of a temporary name "<prefix><pid>-...", or none when the
// entry does not have that shape.
std::optional<std::uint32_t> temp_owner_pid(std::string_view rest)
{
    auto dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto digits = rest.substr(0, dash);
    // std::from_chars does not accept a leading plus sign, so one is skipped here. The digits must
    // then reach the dash: "1234-..." gives 1234, while "12x4-..." gives none.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t pid = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc {} || end != digits.data() + digits.size()) return std::nullopt;
    return pid;
}

// The file name as it appears in its temporaries: cut, at a character
// boundary, so that ".", the name, ".tmp-", any process id, "-" and 16
// digits fit within the file system's limit on one name. A name the
// dataset rule accepts may take up all of that limit by itself.
std::string_view temp_stem(std::string_view file_name)
{
    constexpr std::size_t NAME_MAX_BYTES = 255;
    // One byte for the leading dot, five for ".tmp-", ten for the longest 32-bit process id, one
    // dash and sixteen hex digits make 33 bytes, leaving 222 for the stem.
    constexpr std::size_t FRAME_BYTES = 1 + 5 + 10 + 1 + 16;
    constexpr std::size_t MAX_STEM = NAME_MAX_BYTES - FRAME_BYTES;
    if (file_name.size() <= MAX_STEM) return file_name;
    std::size_t cut = MAX_STEM;
    // Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so the stem
    // ends before a character start; a 300-byte ASCII name keeps 222 bytes.
    while (cut > 0 && (static_cast<unsigned char>(file_name[cut]) & 0xC0) == 0x80)
        --cut;
    return file_name.substr(0, cut);
}

bool process_exists(std::uint32_t pid)
{
    struct stat st {};
    // A process counts as alive when its /proc entry exists.
    auto proc = "/proc/" + std::to_string(pid);
    return ::stat(proc.c_str(), &st) == 0;
}

bool is_lower_hex(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The process id of a temporary of any target: "." + name + ".tmp-" + pid
// + "-" + 16 lowercase hexadecimal digits, as create_unique_temp names it.
std::optional<std::uint32_t> any_temp_owner_pid(std::string_view name)
{
    constexpr std::string_view MARK = ".tmp-";
    constexpr std::size_t SUFFIX_DIGITS = 16;
    if (!name.starts_with('.')) return std::nullopt;
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::nullopt;
    // The last ".tmp-" is used because the stem itself may contain that text; a mark at position 0
    // would leave an empty stem.
    auto mark = name.rfind(MARK);
    if (mark == std::string_view::npos || mark == 0) return std::nullopt;
    auto rest = name.substr(mark + MARK.size());
    auto dash = rest.find('-');
    // Exactly sixteen characters must follow the dash after the id, and all must be lowercase hex,
    // as create_unique_temp produces them.
    if (dash == std::string_view::npos || rest.size() - dash - 1 != SUFFIX_DIGITS) return std::nullopt;
    if (!is_lower_hex(rest.substr(dash + 1))) return std::nullopt;
    return temp_owner_pid(rest);
}

// Unlinks the entries of `dir` whose owner `owner_of` names and that no
// living process other than this one owns.
template <typename OwnerOf> void sweep_dir(const std::filesystem::path& dir, OwnerOf owner_of)
{
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    const auto own_pid = static_cast<std::uint32_t>(::getpid());
    while (auto* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        std::optional<std::uint32_t> pid = owner_of(name);
        // Names that do not parse are skipped, and so are this process's own temporaries and those
        // of any running process, whose writer may still rename its file.
        if (!pid || *pid == own_pid || process_exists(*pid)) continue;
        ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace

IoResult<std::string> random_hex_suffix(std::size_t n)
{
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    // Reads until n bytes have arrived and retries EINTR; end of file before that is reported as a
    // failure, not as a short result.
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        auto r = ::read(fd, bytes.data() + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            int err = r < 0 ? errno : EIO;
            ::close(fd);
            return std::unexpected(r < 0 ? IoError::from_errno(err) : IoError::other("failed to fill whole buffer"));
        }
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (unsigned char c : bytes) {
        out.push_back(HEX[c >> 4]);
        out.push_back(HEX[c & 0xf]);
    }
    return out;
}

IoResult<UniqueTemp> create_unique_temp(const std::filesystem::path& dir, std::string_view file_name, mode_t mode)
{
    IoError last = IoError::from_errno(EEXIST);
    for (int attempt = 0; attempt < MAX_TEMP_ATTEMPTS; ++attempt) {
        auto suffix = random_hex_suffix(8);
        if (!suffix) return std::unexpected(suffix.error());
        std::string name = ".";
        name += temp_stem(file_name);
        name += ".tmp-";
        name += std::to_string(::getpid());
        name += '-';
        name += *suffix;
        auto path = dir / name;
        // O_EXCL makes creation fail on an existing name, so two writers never share a temporary;
        // only EEXIST leads to another try.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return UniqueTemp {std::move(path), fd};
        if (errno != EEXIST) return std::unexpected(IoError::from_errno(errno));
        last = IoError::from_errno(errno);
    }
    return std::unexpected(last);
}

// Marks the source committed, takes its descriptor and clears its temporary path, so the source's
// destructor neither closes nor unlinks anything.
AtomicWriter::AtomicWriter(AtomicWriter&& other) noexcept
    : dir_(std::move(other.dir_))
    , final_path_(std::move(other.final_path_))
    , temp_path_(std::move(other.temp_path_))
    , file_name_(std::move(other.file_name_))
    , fd_(std::exchange(other.fd_, -1))
    , use_(other.use_)
    , finished_(other.finished_)
    , committed_(std::exchange(other.committed_, true))
{
    // The moved-from writer owns nothing any more.
    other.temp_path_.clear();
}

AtomicWriter::~AtomicWriter()
{
    if (fd_ >= 0) ::close(fd_);
    // A writer that was never renamed into place removes its temporary, so an abandoned or failed
    // write leaves no file behind.
    if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

IoResult<AtomicWriter> AtomicWriter::open(
    const std::filesystem::path& dir, const std::filesystem::path& final_path, mode_t mode, FolderUse use)
{
    auto name = file_name_of(final_path);
    // A target such as "/" or "dir/.." has no name to build a temporary from.
    if (!name) return std::unexpected(IoError::invalid_input("final_path has no file name"));
    auto temp = create_unique_temp(dir, *name, mode);
    if (!temp) return std::unexpected(temp.error());
    AtomicWriter writer;
    writer.dir_ = dir;
    writer.final_path_ = final_path;
    writer.temp_path_ = std::move(temp->path);
    writer.file_name_ = std::move(*name);
    writer.fd_ = temp->fd;
    writer.use_ = use;
    return writer;
}

IoResult<> AtomicWriter::write(std::span<const std::byte> bytes)
{
    // Writing after finish is refused, whether finish succeeded or not, because the descriptor is
    // already taken.
    if (finished_) return std::unexpected(already_finished());
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        auto r = ::write(fd_, data, left);
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        data += r;
        left -= static_cast<std::size_t>(r);
    }
    return {};
}

IoResult<> AtomicWriter::write(std::string_view text)
{
    return write(std::as_bytes(std::span(text.data(), text.size())));
}

IoResult<> AtomicWriter::finish()
{
    if (finished_) return std::unexpected(already_finished());
    // Set before anything can fail, so a failed finish cannot be retried; the destructor then
    // removes the temporary, since committed_ stays false.
    finished_ = true;
    int fd = std::exchange(fd_, -1);
    if (use_ == FolderUse::Shared && ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return std::unexpected(IoError::from_errno(err));
    }
    // An EINTR from close counts as success, and the rename goes ahead.
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
    committed_ = true;
    if (use_ == FolderUse::Shared) sweep_stale();
    return {};
}

void AtomicWriter::sweep_stale() const
{
    // Uses the same cut stem as create_unique_temp, so long names still match their own
    // temporaries.
    const std::string prefix = "." + std::string(temp_stem(file_name_)) + ".tmp-";
    sweep_dir(dir_, [&prefix](std::string_view name) -> std::optional<std::uint32_t> {
        if (!name.starts_with(prefix)) return std::nullopt;
        if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return std::nullopt;
        return temp_owner_pid(name.substr(prefix.size()));
    });
}

void sweep_stale_temporaries(const std::filesystem::path& dir)
{
    sweep_dir(dir, any_temp_owner_pid);
}

IoResult<OwnedFolder> OwnedFolder::open(const std::filesystem::path& dir)
{
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(IoError::from_errno(errno));
    return OwnedFolder(std::move(fd));
}

IoResult<> OwnedFolder::flush() const
{
    // syncfs flushes the whole file system holding the folder, then fsync commits the folder's own
    // entries; a failing syncfs skips the fsync.
    if (::syncfs(fd_.get()) != 0 || ::fsync(fd_.get()) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
}

IoResult<> write_atomic(const std::filesystem::path& dir, const std::filesystem::path& final_path,
    std::string_view bytes, mode_t mode, FolderUse use)
{
    auto writer = AtomicWriter::open(dir, final_path, mode, use);
    if (!writer) return std::unexpected(writer.error());
    // On failure the writer goes out of scope and removes its temporary, leaving the target as it
    // was.
    if (auto written = writer->write(bytes); !written) return written;
    return writer->finish();
}

} // namespace quendry::storage
