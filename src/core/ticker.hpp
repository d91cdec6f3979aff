// Repeating timers behind an injectable function, so that tests drive the
// pumps and countdowns themselves instead of waiting for real intervals.
#pragma once

#include "core/gobj.hpp"

#include <functional>

namespace quendry::core {

// Starts a repeating timer of the given interval; the callable returns
// whether the timer continues. Dropping the SourceId stops it.
using Ticker = std::function<gobj::SourceId(guint interval_ms, std::function<bool()> tick)>;

inline Ticker main_loop_ticker()
{
    return
        [](guint interval_ms, std::function<bool()> tick) { return gobj::add_timeout(interval_ms, std::move(tick)); };
}

// A ticker that starts nothing: the test calls the tick itself.
inline Ticker manual_ticker()
{
    return [](guint, std::function<bool()>) { return gobj::SourceId {}; };
}

} // namespace quendry::core
