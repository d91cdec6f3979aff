#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "support/held_ticker.hpp"
#include "support/patience.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quendry;
using namespace std::chrono_literals;
using core::channel::Pump;

namespace {

// A channel with a pump that applies into `applied`, on a held ticker.
struct Pumped {
    test::HeldTicker timers;
    core::channel::Sender<int> root;
    std::vector<int> applied;
    std::unique_ptr<Pump> pump;

    Pumped()
    {
        auto [tx, rx] = core::channel::make_channel<int>();
        root = std::move(tx);
        pump = core::channel::start_pump<int>(
            std::move(rx), 100, [this](int message) { applied.push_back(message); }, {}, {}, timers.ticker());
    }
};

bool iterate_until(const std::function<bool()>& done)
{
    auto end = std::chrono::steady_clock::now() + test::patience(10s);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(ChannelPump, AttachedForTheFirstRoundThenOnlyWhileSomethingIsOutstanding)
{
    Pumped p;
    EXPECT_TRUE(p.pump->attached());
    p.timers.fire();
    EXPECT_FALSE(p.pump->attached()) << "a quiet channel keeps no timer";
    EXPECT_EQ(p.timers.attached(), 0u);

    // Handing a job its sender attaches the pump; it stays while the job
    // holds the copy, whatever the rounds find.
    std::optional<core::channel::Sender<int>> job = p.root;
    EXPECT_TRUE(p.pump->attached());
    EXPECT_EQ(p.timers.last_interval(), 100u);
    p.timers.fire();
    p.timers.fire();
    EXPECT_TRUE(p.pump->attached());

    // The job sends and ends: the next round applies and leaves.
    job->send(7);
    job.reset();
    EXPECT_TRUE(p.pump->attached());
    p.timers.fire();
    EXPECT_EQ(p.applied, std::vector<int> {7});
    EXPECT_FALSE(p.pump->attached());

    // A second job brings it back.
    auto again = p.root;
    EXPECT_TRUE(p.pump->attached());
}

TEST(ChannelPump, WhatWakesADetachedPump)
{
    struct Case {
        const char* name;
        std::function<void(Pumped&)> act;
        bool attached;
        std::vector<int> after_round;
    };
    const Case cases[] = {
        {"the controller's own send", [](Pumped& p) { p.root.send(3); }, true, {3}},
        {"a job's sender copied and moved on",
            [](Pumped& p) {
                core::channel::Sender<int> copy = p.root;
                auto moved = std::move(copy);
                moved.send(4);
            },
            true, {4}},
        {"a failed send to a closed channel",
            [](Pumped& p) {
                p.pump.reset();
                EXPECT_FALSE(p.root.send(5));
            },
            false, {}},
        {"a wake after stop",
            [](Pumped& p) {
                p.pump->stop();
                p.pump->wake();
                auto copy = p.root;
            },
            false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pumped p;
        p.timers.fire();
        ASSERT_EQ(p.timers.attached(), 0u);
        c.act(p);
        EXPECT_EQ(p.timers.attached() == 1, c.attached);
        p.timers.fire();
        EXPECT_EQ(p.applied, c.after_round);
        EXPECT_EQ(p.timers.attached(), 0u);
    }
}

TEST(ChannelPump, ASendFromAnotherThreadWakesThePumpThroughTheMainLoop)
{
    Pumped p;
    p.timers.fire();
    ASSERT_FALSE(p.pump->attached());
    auto tray = std::move(p.root);
    std::thread([tray = std::move(tray)] { tray.send(9); }).join();
    // Nothing main-thread ran on the sender's thread: the pump is attached
    // once the main loop runs the wake.
    EXPECT_FALSE(p.pump->attached());
    ASSERT_TRUE(iterate_until([&] { return p.pump->attached(); }));
    p.timers.fire();
    EXPECT_EQ(p.applied, std::vector<int> {9});
    EXPECT_FALSE(p.pump->attached());
}

TEST(ChannelPump, AFollowerStaysUntilTheRoundAfterItsLeaderLeft)
{
    test::HeldTicker timers;
    auto [tx, rx] = core::channel::make_channel<int>();
    auto root = std::move(tx);
    std::vector<int> applied;
    auto leader = core::channel::start_pump<int>(
        std::move(rx), 100, [&](int m) { applied.push_back(m); }, {}, {}, timers.ticker());
    int follower_rounds = 0;
    Pump follower;
    follower.start(timers.ticker(), 100, [&] { ++follower_rounds; }, [] { return true; });
    follower.follow(*leader);
    timers.fire();
    ASSERT_FALSE(leader->attached());
    ASSERT_FALSE(follower.attached());

    // The leader's work brings the follower too.
    std::optional<core::channel::Sender<int>> job = root;
    EXPECT_TRUE(leader->attached());
    EXPECT_TRUE(follower.attached());
    job->send(1);
    job.reset();
    follower_rounds = 0;
    // The follower's timer was started after the leader's: in this round the
    // leader applies and leaves, then the follower reads what it applied.
    timers.fire();
    EXPECT_EQ(applied, std::vector<int> {1});
    EXPECT_FALSE(leader->attached());
    EXPECT_FALSE(follower.attached());
    EXPECT_EQ(follower_rounds, 1);

    // Started the other way round, the follower needs one more round.
    follower.stop();
    follower.start(timers.ticker(), 100, [&] { ++follower_rounds; }, [] { return true; });
    job = root;
    job->send(2);
    job.reset();
    follower_rounds = 0;
    timers.fire();
    EXPECT_TRUE(follower.attached()) << "the leader had not applied yet when the follower ran";
    timers.fire();
    EXPECT_FALSE(follower.attached());
    EXPECT_EQ(follower_rounds, 2);
    EXPECT_EQ(applied, (std::vector<int> {1, 2}));
}

TEST(ChannelPump, ARoundMayEndThePumpThatRunsIt)
{
    test::HeldTicker timers;
    auto pump = std::make_unique<Pump>();
    pump->start(timers.ticker(), 100, [&] { pump.reset(); }, [] { return false; });
    timers.fire();
    EXPECT_FALSE(pump);
    EXPECT_EQ(timers.attached(), 0u);
}
