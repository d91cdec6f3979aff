// Result pumps: repeating main-loop timers that drain a controller's result
// channel without blocking and then let the controller look at its state.
#pragma once

#include "core/channel.hpp"
#include "core/gobj.hpp"

#include <functional>
#include <memory>

namespace quendry::core::channel {

// Pump intervals of the controllers.
inline constexpr guint PAGE_PUMP_MS = 100;
inline constexpr guint SETTINGS_ACCOUNT_PUMP_MS = 150;
inline constexpr guint SIGN_IN_PUMP_MS = 30;

// Starts a repeating timer on the default main context. Each tick applies
// every waiting message in arrival order, then runs `after_drain` (the
// credential check and render of a page). The timer ends with the returned
// SourceId, which also frees the receiver.
template <typename T>
gobj::SourceId start_pump(
    Receiver<T> receiver, guint interval_ms, std::function<void(T)> apply, std::function<void()> after_drain = {})
{
    auto rx = std::make_shared<Receiver<T>>(std::move(receiver));
    return gobj::add_timeout(interval_ms, [rx, apply = std::move(apply), after = std::move(after_drain)] {
        rx->drain(apply);
        if (after) after();
        return true;
    });
}

} // namespace quendry::core::channel
