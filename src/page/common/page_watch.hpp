// A page's own round beside its fetches' pumps: it closes a subpage on a
// sign-out and sets the refresh action from the visible section's fetch.
// It runs once after each change of credential or anything wake() is told
// of, on every tick while a followed fetch's pump is attached and once more
// after the last one left, and while `busy` holds (a search being typed).
// Otherwise it is off the main loop. Main thread only.
#pragma once

#include "core/channel_pump.hpp"
#include "core/ticker.hpp"
#include "page/common/credential.hpp"

#include <functional>
#include <utility>

namespace quendry::page::common {

class PageWatch {
public:
    PageWatch() = default;
    PageWatch(const PageWatch&) = delete;
    PageWatch& operator=(const PageWatch&) = delete;

    void start(const core::Ticker& ticker, guint interval_ms, const CredentialCell& credential,
        std::function<void()> round, std::function<bool()> busy = {})
    {
        pump_.start(ticker, interval_ms, std::move(round), [busy = std::move(busy)] { return !busy || !busy(); });
        if (credential) watch_ = credential->watch(pump_.waker());
    }

    void follow(const core::channel::Pump& fetch_pump) { pump_.follow(fetch_pump); }
    void wake() { pump_.wake(); }
    core::channel::Pump& pump() { return pump_; }
    void stop()
    {
        watch_.reset();
        pump_.stop();
    }

private:
    core::channel::Pump pump_;
    CredentialState::Watch watch_;
};

} // namespace quendry::page::common
