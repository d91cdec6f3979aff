/*
 * Runs the Today controller against the fake API with a clock the test moves, calling tick() by
 * hand so each step of the refresh schedule is deterministic. The fixture builds the page,
 * supplies fake clocks and shared flags for visibility and power saver, and installs recording
 * doubles for the notifier, report sink and power probe. Tests then advance now, tick and count
 * requests. The last test gives its controller a held ticker instead, to check when its timer is
 * attached and at what interval.
 */
#include "support/fake_api.hpp"
#include "support/held_ticker.hpp"
#include "support/patience.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "window/today/controller.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quendry::window::today {
namespace {

using namespace std::chrono_literals;

// Records the order of show and withdraw calls, so a test can check that a notice appeared and was
// later taken back.
struct RecordingNotifier : Notifier {
    std::vector<std::string> calls;
    void show(NoticeKind) override { calls.push_back("show"); }
    void withdraw(NoticeKind) override { calls.push_back("withdraw"); }
};

// Counts zone reports; cancel_reports does nothing.
struct CountingSink : ReportSink {
    int zones = 0;
    void report_zone(const core::SecretString&) override { ++zones; }
    void cancel_reports() override { }
};

// Reads a flag shared with the fixture, so setting *power_saver changes the answer on the next
// call.
struct SwitchProbe : PowerSaverProbe {
    std::shared_ptr<bool> on;
    bool power_saver_enabled() const override { return *on; }
};

// The real controller against the fake API, ticked by hand under a clock
// the test moves.
class TodayControllerTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        gtk_init();
        api.script("GET", "/device/today", test::Script {.body = test::api_fixture("today-full.json")});
        page = build_page(sidebar::new_attention_badge());
        // Monotonic time comes from the test's now, local time is a fixed date and hour, and the
        // third clock returns 0, which the tests treat as zero jitter, so back-off delays come out
        // exact.
        Clocks clocks {
            [this] { return now; }, [] { return page::common::LocalDateTime {2026, 12, 14, 8}; }, [] { return 0.0; }};
        handle = init_controller(nullptr, page, api.base_url(), credential, notifier, visible,
            std::make_shared<bool>(true), onboarding::new_first_run_state(env.state_home() / "quendry"), nullptr,
            clocks, false);
        ASSERT_TRUE(handle.controller);
        set_report_sink(handle.resident, sink);
        auto probe = std::make_unique<SwitchProbe>();
        probe->on = power_saver;
        set_power_monitor(handle.resident, std::move(probe));
    }
    void TearDown() override { teardown(handle); }

    // Ticks until the fetch in flight has been applied.
    bool settle_fetch()
    {
        // Ticks once per round, because the controller applies results only when ticked, and stops
        // once the state is no longer loading.
        return test::run_until(
            [&] {
                handle.controller->tick();
                return !handle.controller->state().loading();
            },
            10000);
    }
    std::size_t requests() const { return api.requests().size(); }

    test::FakeApi api;
    Instant now {std::chrono::hours(100)};
    CredentialCell credential = page::common::new_credential_cell();
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
    std::shared_ptr<bool> visible = std::make_shared<bool>(false);
    std::shared_ptr<bool> power_saver = std::make_shared<bool>(false);
    TodayPage page;
    TodayHandle handle;
};

TEST_F(TodayControllerTest, ScheduleBackoffNoticeAndPowerSaver)
{
    handle.controller->tick();
    EXPECT_EQ(requests(), 0u); // nobody signed in
    *credential = core::SecretString("cred");
    handle.controller->tick();
    ASSERT_TRUE(settle_fetch());
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(sink->zones, 1);
    EXPECT_EQ(handle.controller->state().status(), page::today::FetchStatus::Loaded);

    // 899 s after the first load nothing is due; at 900 s the next refresh starts.
    now += 899s;
    handle.controller->tick();
    EXPECT_EQ(requests(), 1u);
    now += 1s;
    // That refresh fails with a 503; a single failure shows no notice.
    api.script("GET", "/device/today", test::Script {.status = 503});
    handle.controller->tick();
    ASSERT_TRUE(settle_fetch());
    EXPECT_EQ(requests(), 2u);
    EXPECT_TRUE(notifier->calls.empty());

    now += 60s; // first back-off, jitter 0
    handle.controller->tick();
    ASSERT_TRUE(settle_fetch());
    EXPECT_EQ(requests(), 3u);
    // The second failure in a row shows the notice.
    EXPECT_EQ(notifier->calls, std::vector<std::string> {"show"});

    *power_saver = true;
    // Enough time passes for the next retry, but with power saver on the tick starts no fetch.
    now += 120s;
    handle.controller->tick();
    // Nothing was sent to the worker, so nothing can reach the server.
    EXPECT_FALSE(handle.controller->state().loading());
    handle.controller->tick();
    EXPECT_FALSE(handle.controller->state().loading());
    EXPECT_EQ(requests(), 3u); // held back while the power saver is on
    *power_saver = false;
    api.script("GET", "/device/today", test::Script {.body = test::api_fixture("today-full.json")});
    // Once power saver is off, the held refresh goes out on the next tick, and its success
    // withdraws the notice.
    handle.controller->tick();
    ASSERT_TRUE(settle_fetch());
    EXPECT_EQ(requests(), 4u);
    EXPECT_EQ(notifier->calls, (std::vector<std::string> {"show", "withdraw"}));
}

TEST_F(TodayControllerTest, WakeRefreshAfterTenSecondsAndRefreshGuard)
{
    *credential = core::SecretString("cred");
    handle.controller->tick();
    ASSERT_TRUE(settle_fetch());
    // The wake refresh falls due 10 s later: at 9 s no request has been made, and at 10 s one has.
    schedule_wake_refresh(handle.resident);
    now += 9s;
    handle.controller->tick();
    EXPECT_EQ(requests(), 1u);
    now += 1s;
    // The 300 ms delay keeps the fetch in flight, so the refresh action can be seen disabled and
    // on_refresh called while loading.
    api.script("GET", "/device/today", test::Script {.body = "{}", .delay = 300ms});
    handle.controller->tick();
    EXPECT_TRUE(handle.controller->state().loading());
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(page.refresh.get())));
    handle.controller->on_refresh(); // ignored while loading
    ASSERT_TRUE(settle_fetch());
    EXPECT_EQ(requests(), 2u);
    EXPECT_TRUE(g_action_get_enabled(G_ACTION(page.refresh.get())));
}

TEST_F(TodayControllerTest, TheTickRunsOnlyWhileSomethingIsDueAndComesBackWhenTheScheduleFallsDue)
{
    // HeldTicker captures the controller's timers, so the test fires them by hand and reads how
    // many are attached and the last interval.
    test::HeldTicker timers;
    Clocks clocks {[this] { return now; }, [] { return page::common::LocalDateTime {2026, 12, 14, 8}; },
        [] { return 0.0; }, timers.ticker()};
    auto own_page = build_page(sidebar::new_attention_badge());
    auto own_credential = page::common::new_credential_cell();
    auto own = init_controller(nullptr, own_page, api.base_url(), own_credential, notifier, visible,
        std::make_shared<bool>(true), onboarding::new_first_run_state(env.state_home() / "quendry"), nullptr, clocks,
        true);
    ASSERT_TRUE(own.controller);

    // Signed out, the page not on screen: one round, then nothing.
    EXPECT_EQ(timers.attached(), 1u);
    timers.fire();
    EXPECT_EQ(timers.attached(), 0u);

    // The sign-in brings the tick back; it refreshes, and once the answer is
    // in only the schedule's own timer is left, for the next refresh.
    *own_credential = core::SecretString("cred");
    EXPECT_EQ(timers.attached(), 1u);
    ASSERT_TRUE(timers.fire_until([&] { return own.controller->state().has_data() && timers.attached() == 1; }));
    EXPECT_EQ(requests(), 1u);
    // 900'000 ms matches the 900 s refresh interval seen in the first test.
    EXPECT_EQ(timers.last_interval(), 900'000u);
    // A timer that fires early by the controller's clock: the round it
    // brings finds nothing due and sets the timer again.
    timers.fire();
    timers.fire();
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(timers.attached(), 1u);
    EXPECT_EQ(timers.last_interval(), 900'000u);

    // When it falls due, the tick comes back and refreshes.
    now += 900s;
    ASSERT_TRUE(timers.fire_until([&] { return requests() == 2u && !own.controller->state().loading(); }));
    ASSERT_TRUE(timers.fire_until([&] { return timers.attached() == 1; }));
    EXPECT_EQ(timers.last_interval(), 900'000u);
    // teardown detaches the schedule's timer, leaving none attached.
    teardown(own);
    EXPECT_EQ(timers.attached(), 0u);
}

} // namespace
} // namespace quendry::window::today
