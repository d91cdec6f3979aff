/*
 * Sends every stop, from fatal() or from std::terminate once install_terminate_handler has run,
 * into stop(), which runs the current hook at most once and then aborts. The hook lives in a
 * function-local static guarded by a mutex, so set_stop_hook may swap it from any thread. stop()
 * copies the hook under the lock and calls it outside the lock, so a hook that itself stops cannot
 * deadlock on the mutex.
 */
#include "core/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

namespace quendry::core {

namespace {

void print_to_stderr(const StopInfo& info)
{
    auto text = stop_text(info);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

std::mutex& hook_mutex()
{
    static std::mutex m;
    return m;
}

StopHook& hook_slot()
{
    static StopHook hook = print_to_stderr;
    return hook;
}

[[noreturn]] void stop(const StopInfo& info)
{
    // A second stop while the first is being recorded (another thread, or
    // the hook itself failing) must not recurse into the hooks.
    static std::atomic_flag stopping = ATOMIC_FLAG_INIT;
    // Only the first caller runs the hook. Any later caller, including a hook that fails, goes
    // straight to abort.
    if (!stopping.test_and_set()) {
        StopHook hook;
        {
            std::lock_guard lock(hook_mutex());
            hook = hook_slot();
        }
        if (hook) hook(info);
    }
    std::abort();
}

[[noreturn]] void on_terminate()
{
    StopInfo info;
    if (auto current = std::current_exception()) {
        try {
            // Rethrowing is the only way to inspect the active exception. One not derived from
            // std::exception leaves the message empty, which is shown as (no message).
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            info.message = std::string(e.what());
        } catch (...) {
        }
    } else {
        info.message = "terminate called without an active exception";
    }
    stop(info);
}

} // namespace

StopHook set_stop_hook(StopHook hook)
{
    std::lock_guard lock(hook_mutex());
    return std::exchange(hook_slot(), std::move(hook));
}

std::string stop_text(const StopInfo& info)
{
    std::string text = "panic: ";
    text += info.message ? *info.message : std::string("(no message)");
    if (info.location) {
        text += "\n  at ";
        text += info.location->file_name();
        text += ':';
        text += std::to_string(info.location->line());
        text += ':';
        text += std::to_string(info.location->column());
    }
    return text;
}

void fatal(std::string_view message, std::source_location location)
{
    stop(StopInfo {std::string(message), location});
}

void install_terminate_handler()
{
    std::set_terminate(on_terminate);
}

} // namespace quendry::core
