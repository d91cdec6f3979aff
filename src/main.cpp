// The process entry: the run mode is chosen from the command line before
// anything else is built, so the manifest and MCP modes never touch GTK.
#include "app/analytics/ping.hpp"
#include "app/application.hpp"
#include "app/run_mode.hpp"
#include "app/update/relaunch.hpp"
#include "core/fatal.hpp"
#include "core/resources.hpp"
#include "localdata/mcp/server.hpp"
#include "resident/report/crash.hpp"
#include "storage/dirs.hpp"

#include <cstdio>
#include <string_view>
#include <vector>

using namespace quendry;

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv, argv + argc);
    switch (app::select_run_mode(args)) {
    case app::RunMode::ShellManifest: {
        auto text = app::shell_manifest();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    case app::RunMode::McpServer:
        return localdata::mcp::mcp_serve_stdio();
    case app::RunMode::Window:
        break;
    }

    core::register_resources();
    core::install_terminate_handler();
    if (auto state = storage::state_dir()) resident::report::install_panic_hook(*state);
    app::analytics::start_activity_ping();

    int status = app::run_application(argc, argv);
    app::update::relaunch_if_requested();
    return status == 0 ? 0 : 1;
}
