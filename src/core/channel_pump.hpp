// Result pumps: repeating main-loop timers that drain a controller's result
// channel without blocking and then let the controller look at its state.
//
// A pump is on the main loop only while there is something to wait for: a
// job holding a copy of the channel's sender, a message not yet applied, or
// a round asked for by wake() (a change of sign-in the controller has to
// look at). Once a round finds the channel quiet, the timer goes; the next
// job handed a sender brings it back. An idle window therefore wakes nobody.
#pragma once

#include "core/channel.hpp"
#include "core/gobj.hpp"
#include "core/main_thread.hpp"
#include "core/ticker.hpp"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quendry::core::channel {

// Pump intervals of the controllers.
inline constexpr guint PAGE_PUMP_MS = 100;
inline constexpr guint SETTINGS_ACCOUNT_PUMP_MS = 150;
inline constexpr guint SIGN_IN_PUMP_MS = 30;

// Main thread only. Until start() and after stop(), wake() does nothing.
class Pump {
public:
    using Round = std::function<void()>;
    // Whether nothing is outstanding, asked after each round.
    using Quiet = std::function<bool()>;

    Pump()
        : core_(std::make_shared<Core>())
    {
    }
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;
    ~Pump() { stop(); }

    // Runs `round` every `interval_ms` while attached. Attaches at once, so
    // the first round comes one interval after the start as it always did.
    void start(Ticker ticker, guint interval_ms, Round round, Quiet quiet)
    {
        assert_main_thread();
        auto& c = *core_;
        c.timer.reset();
        c.ticker = std::move(ticker);
        c.interval_ms = interval_ms;
        c.round = std::move(round);
        c.quiet = std::move(quiet);
        c.started = true;
        c.wake();
    }

    // Attaches the timer unless it is attached already.
    void wake() { core_->wake(); }

    // For a channel's set_wake() or a notification that outlives the pump.
    Wake waker() const
    {
        return [weak = std::weak_ptr<Core>(core_)] {
            if (auto core = weak.lock()) core->wake();
        };
    }

    bool attached() const { return static_cast<bool>(core_->timer); }

    // For a round that reads what `leader` applies (a render that shows
    // another controller's data): this pump is attached whenever the
    // leader is, and stays until the round after the leader left.
    void follow(const Pump& leader)
    {
        leader.core_->followers.push_back(core_);
        core_->leaders.push_back(leader.core_);
        if (leader.attached()) wake();
    }

    // One round as the timer runs it (tests without a main loop); returns
    // whether the pump stays attached.
    bool run_round() { return core_->run_round(); }

    // Removes the timer for good (until the next start()).
    void stop()
    {
        core_->started = false;
        core_->timer.reset();
    }

private:
    struct Core : std::enable_shared_from_this<Core> {
        Ticker ticker;
        guint interval_ms = 0;
        Round round;
        Quiet quiet;
        bool started = false;
        bool in_round = false;
        bool woken_in_round = false;
        gobj::SourceId timer;
        std::vector<std::weak_ptr<Core>> followers;
        std::vector<std::weak_ptr<Core>> leaders;

        void wake()
        {
            assert_main_thread();
            // A wake during a round asks for the next one, whatever the
            // round finds.
            if (in_round) woken_in_round = true;
            if (!started || timer) return;
            // The timer's callable is owned by the timer, which this core
            // owns: the core outlives every call.
            timer = ticker(interval_ms, [this] { return run_round(); });
            for (const auto& weak : followers) {
                if (auto follower = weak.lock()) follower->wake();
            }
        }

        bool run_round()
        {
            // A round may end the pump that runs it (a shutdown): the core
            // stays until the round is over.
            auto keep = shared_from_this();
            in_round = true;
            woken_in_round = false;
            if (round) round();
            in_round = false;
            // The round may have stopped the pump (shutdown) or left work
            // behind it (a new job, a message of the controller's own).
            if (!started) return false;
            if (woken_in_round) return true;
            for (const auto& weak : leaders) {
                if (auto leader = weak.lock(); leader && leader->timer) return true;
            }
            return !(quiet && quiet());
        }
    };

    std::shared_ptr<Core> core_;
};

// A pump over one channel: each round applies every waiting message in
// arrival order, then runs `after_drain` (the credential check and render of
// a page); `before_drain` runs first (a watch that may queue a message).
// The pump owns the receiver; dropping the pump ends both.
template <typename T>
std::unique_ptr<Pump> start_pump(Receiver<T> receiver, guint interval_ms, std::function<void(T)> apply,
    std::function<void()> after_drain = {}, std::function<void()> before_drain = {}, Ticker ticker = main_loop_ticker())
{
    auto pump = std::make_unique<Pump>();
    auto rx = std::make_shared<Receiver<T>>(std::move(receiver));
    rx->set_wake(pump->waker());
    pump->start(
        std::move(ticker), interval_ms,
        [rx, apply = std::move(apply), before = std::move(before_drain), after = std::move(after_drain)] {
            if (before) before();
            rx->drain(apply);
            if (after) after();
        },
        [rx] { return rx->quiet(); });
    return pump;
}

} // namespace quendry::core::channel
