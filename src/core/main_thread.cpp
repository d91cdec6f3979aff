#include "core/main_thread.hpp"

#include <glib.h>

#include <thread>

namespace quendry::core {

namespace {

// Static initialisation runs before main() on the thread that later runs
// the main loop.
const std::thread::id main_thread_id = std::this_thread::get_id();

} // namespace

bool on_main_thread()
{
    return std::this_thread::get_id() == main_thread_id;
}

void assert_main_thread()
{
    if (!on_main_thread()) g_error("a main-thread function was called from another thread");
}

} // namespace quendry::core
