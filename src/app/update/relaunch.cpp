#include "app/update/relaunch.hpp"

#include "storage/dirs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace quendry::app::update {

namespace {
std::atomic<bool> g_restart {false};
} // namespace

void request_restart()
{
    g_restart.store(true);
}

bool restart_requested()
{
    return g_restart.load();
}

std::optional<std::string> appimage_path()
{
    auto value = storage::env_value("APPIMAGE");
    if (!value || value->front() != '/') return std::nullopt;
    struct stat st {};
    if (::stat(value->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return value;
}

void relaunch_if_requested()
{
    if (!restart_requested()) return;
    auto path = appimage_path();
    if (!path) return;
    char* argv[] = {path->data(), nullptr};
    ::execv(path->c_str(), argv);
}

} // namespace quendry::app::update
