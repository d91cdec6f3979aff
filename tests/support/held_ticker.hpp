// A ticker whose timers never fire by themselves: a test runs a round of
// every timer still attached with fire(), as the main loop would once the
// interval passed, and sees through the timers' SourceIds which are attached.
#pragma once

#include "core/gobj.hpp"
#include "core/ticker.hpp"
#include "support/patience.hpp"

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace quendry::test {

class HeldTicker {
public:
    HeldTicker()
        : context_(g_main_context_new())
    {
    }
    HeldTicker(const HeldTicker&) = delete;
    HeldTicker& operator=(const HeldTicker&) = delete;
    ~HeldTicker()
    {
        for (auto& timer : timers_)
            g_source_unref(timer.source);
        g_main_context_unref(context_);
    }

    core::Ticker ticker()
    {
        return [this](guint interval_ms, std::function<bool()> tick) {
            // On a context nobody iterates: only fire() runs it.
            GSource* source = g_timeout_source_new(interval_ms);
            g_source_attach(source, context_);
            timers_.push_back({g_source_ref(source), interval_ms, std::move(tick)});
            return core::gobj::SourceId(source);
        };
    }

    // One round of every timer attached when called, in the order they were
    // started, as if one interval passed; a timer whose callable says stop
    // is removed as GLib would. Timers started meanwhile wait for the next.
    void fire()
    {
        // Indexes: a round may start timers of its own.
        const std::size_t count = timers_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (g_source_is_destroyed(timers_[i].source)) continue;
            auto tick = timers_[i].tick;
            if (!tick()) g_source_destroy(timers_[i].source);
        }
    }

    // Fires rounds until `done` holds, for work that answers from another
    // thread; gives up after the patience-stretched `timeout`.
    bool fire_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + patience(timeout);
        while (!done() && std::chrono::steady_clock::now() < end) {
            fire();
            std::this_thread::yield();
        }
        return done();
    }

    std::size_t attached() const
    {
        std::size_t count = 0;
        for (const auto& timer : timers_)
            count += g_source_is_destroyed(timer.source) ? 0 : 1;
        return count;
    }
    // Timers started so far, ended ones included.
    std::size_t started() const { return timers_.size(); }
    guint last_interval() const { return timers_.empty() ? 0 : timers_.back().interval_ms; }

private:
    struct Timer {
        GSource* source;
        guint interval_ms;
        std::function<bool()> tick;
    };
    GMainContext* context_;
    std::vector<Timer> timers_;
};

} // namespace quendry::test
