// The one way the program stops on a broken internal invariant.
//
// fatal() hands the stop to the installed stop hooks (the crash recorder
// keeps the previous hook and calls it after recording), then aborts. An
// uncaught exception and std::terminate take the same road.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace quendry::core {

struct StopInfo {
    // Empty when the stop carried no text (a non-standard exception).
    std::optional<std::string> message;
    std::optional<std::source_location> location;
};

using StopHook = std::function<void(const StopInfo&)>;

// Installs `hook` and returns the one it replaces. The default hook writes
// the stop text to standard error.
StopHook set_stop_hook(StopHook hook);

// "panic: <message>" (or "(no message)"), with "\n  at file:line:column"
// when the location is known.
std::string stop_text(const StopInfo& info);

[[noreturn]] void fatal(std::string_view message, std::source_location location = std::source_location::current());

// Routes std::terminate (and so uncaught exceptions) through the stop hooks.
void install_terminate_handler();

} // namespace quendry::core
