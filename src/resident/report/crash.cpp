#include "resident/report/crash.hpp"

#include "core/gobj.hpp"
#include "core/thread_name.hpp"
#include "storage/private_dir.hpp"

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace quendry::resident::report {

namespace {

// The first `max_chars` Unicode scalar values of `text` (made valid first,
// so a cut never splits a character).
std::string cut_to_chars(const std::string& text, std::size_t max_chars)
{
    auto result = core::gobj::GStr(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()))).str();
    if (static_cast<std::size_t>(g_utf8_strlen(result.c_str(), -1)) <= max_chars) return result;
    const char* end = g_utf8_offset_to_pointer(result.c_str(), static_cast<glong>(max_chars));
    result.resize(static_cast<std::size_t>(end - result.c_str()));
    return result;
}

} // namespace

std::string serialize_incident(const IncidentBody& body)
{
    return core::record::encode_compact(body);
}

std::optional<IncidentBody> decode_incident(std::string_view bytes)
{
    auto body = core::record::decode<IncidentBody>(bytes);
    if (!body) return std::nullopt;
    return std::move(*body);
}

IncidentBody incident_for_stop(const core::StopInfo& info)
{
    return IncidentBody {
        .platform = "linux",
        .kind = "crash",
        .source = core::current_thread_name(),
        .detail = cut_to_chars(core::stop_text(info), DETAIL_MAX_CHARS),
        .version = INCIDENT_VERSION,
    };
}

storage::IoResult<> write_crash_file(const std::filesystem::path& state_dir, const IncidentBody& body)
{
    if (auto made = storage::create_dir_all(state_dir); !made) return made;
    auto bytes = serialize_incident(body);
    auto path = state_dir / "crash.json";
    // The detail may quote private text: keep it to the owner, and never
    // write through a link someone else planted there.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(storage::IoError::from_errno(errno));
    ::fchmod(fd, 0600);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        auto r = ::write(fd, data, left);
        if (r < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return std::unexpected(storage::IoError::from_errno(err));
        }
        data += r;
        left -= static_cast<std::size_t>(r);
    }
    ::close(fd);
    return {};
}

std::optional<IncidentBody> take_crash_file(const std::filesystem::path& state_dir)
{
    auto path = state_dir / "crash.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    in.close();
    ::unlink(path.c_str());
    return decode_incident(bytes);
}

void record_panic(const std::filesystem::path& state_dir, const core::StopInfo& info)
{
    (void)write_crash_file(state_dir, incident_for_stop(info));
}

void install_panic_hook(std::filesystem::path state_dir)
{
    auto previous = std::make_shared<core::StopHook>();
    *previous = core::set_stop_hook([state_dir = std::move(state_dir), previous](const core::StopInfo& info) {
        record_panic(state_dir, info);
        if (*previous) (*previous)(info);
    });
}

} // namespace quendry::resident::report
