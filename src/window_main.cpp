// The windowed mode, started by the `quendry` command (src/main.cpp) with its
// argument list unchanged. Only this program links the toolkit.
#include "app/analytics/ping.hpp"
#include "app/application.hpp"
#include "app/update/relaunch.hpp"
#include "core/fatal.hpp"
#include "core/resources.hpp"
#include "resident/report/crash.hpp"
#include "storage/dirs.hpp"

using namespace quendry;

int main(int argc, char** argv)
{
    core::register_resources();
    core::install_terminate_handler();
    if (auto state = storage::state_dir()) resident::report::install_panic_hook(*state);
    app::analytics::start_activity_ping();

    int status = app::run_application(argc, argv);
    app::update::relaunch_if_requested();
    return status == 0 ? 0 : 1;
}
