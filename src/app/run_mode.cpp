#include "app/run_mode.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace quendry::app {

RunMode select_run_mode(std::span<const std::string_view> args)
{
    auto has = [&](std::string_view flag) { return std::ranges::find(args, flag) != args.end(); };
    if (has("--shell-manifest")) return RunMode::ShellManifest;
    if (has("--mcp-server")) return RunMode::McpServer;
    return RunMode::Window;
}

std::string_view shell_manifest()
{
    return "app-id=health.quendry.Quendry\n"
           "dev-placeholders=off\n"
           "destinations=10\n"
           "destination-order=today,twin,calendar,people,map,data,money,chat,sources,settings\n";
}

std::optional<std::filesystem::path> window_program_for(
    const std::filesystem::path& command, std::string_view from_bindir)
{
    auto folder = command.parent_path();
    // The command's folder is its real one (links resolved), so ".." may be
    // taken lexically.
    for (auto candidate : {(folder / from_bindir / WINDOW_PROGRAM).lexically_normal(), folder / WINDOW_PROGRAM}) {
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> window_program(std::string_view from_bindir)
{
    // The real file, links resolved, so a command reached through a link in
    // another folder still finds its own window program.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !self.is_absolute()) return std::nullopt;
    return window_program_for(self, from_bindir);
}

} // namespace quendry::app
