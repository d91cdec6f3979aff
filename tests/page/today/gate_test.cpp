/*
 * Tests the refresh gate that decides when the Today page refetches. Foreground wishes, wake
 * refreshes, scheduled background refreshes and failure backoff all write into one RefreshGate.
 * refresh_due consumes that state, given the time, a loading flag and a power-saver flag. next_due
 * and refresh_waiting answer the same question without changing the gate. The file also covers
 * backoff with jitter and how a failed message is classified, both for scheduling and for the user
 * notice.
 */
#include "page/today/gate.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quendry::page::today {
namespace {

using namespace std::chrono_literals;

// A fixed instant; every test measures its times as offsets from it instead of reading a clock.
const Instant T0 {std::chrono::hours(1000)};

TEST(TodayGate, ForegroundDueFiresAndClears)
{
    RefreshGate gate;
    EXPECT_FALSE(refresh_due(gate, T0, false, false));
    make_foreground_due(gate, T0);
    EXPECT_TRUE(refresh_due(gate, T0, false, true)); // foreground ignores the power saver
    // The true answer above consumed the foreground wish, so the same check now reports nothing.
    EXPECT_FALSE(refresh_due(gate, T0, false, false));
}

TEST(TodayGate, WakeWhileLoadingBecomesPending)
{
    RefreshGate gate;
    schedule_wake_refresh(gate, T0);
    // A wake refresh becomes due 10 s after it is scheduled.
    EXPECT_FALSE(refresh_due(gate, T0 + 9s, false, false));
    // The third argument is the loading flag: a due refresh found while loading is held as a
    // pending Background wish instead of firing.
    EXPECT_FALSE(refresh_due(gate, T0 + 10s, true, false));
    EXPECT_EQ(gate.pending, Wish::Background);
    // Once loading ends, the held wish fires on the next check and is cleared.
    EXPECT_TRUE(refresh_due(gate, T0 + 11s, false, false));
    EXPECT_FALSE(gate.pending);
}

TEST(TodayGate, PowerSaverHoldsBackgroundButNotForeground)
{
    RefreshGate gate;
    schedule_next_refresh(gate, T0, ScheduleOutcome::Success, 0.0);
    // A success with zero jitter schedules the next background refresh 900 s later.
    EXPECT_EQ(gate.due_at, T0 + 900s);
    EXPECT_FALSE(refresh_due(gate, T0 + 900s, false, true));
    // The power saver holds the background refresh back without dropping it, so due_at is still
    // set past its time.
    EXPECT_FALSE(refresh_due(gate, T0 + 1000s, false, true));
    EXPECT_TRUE(gate.due_at);
    make_foreground_due(gate, T0 + 1001s);
    EXPECT_TRUE(refresh_due(gate, T0 + 1001s, false, true));
}

TEST(TodayGate, ForegroundWishWinsOverBackgroundDue)
{
    RefreshGate gate;
    make_foreground_due(gate, T0);
    EXPECT_FALSE(refresh_due(gate, T0, true, false)); // pending foreground
    schedule_next_refresh(gate, T0, ScheduleOutcome::Success, 0.0); // background due later
    // The pending foreground wish outranks the background due at +900 s and fires at +1 s even
    // under the power saver.
    EXPECT_TRUE(refresh_due(gate, T0 + 1s, false, true));
}

TEST(TodayGate, TheScheduleSaysWhenTheTickIsNeededAndLeavesTheGateAlone)
{
    struct Case {
        const char* name;
        std::function<void(RefreshGate&)> arrange;
        std::optional<Instant> next;
        Instant now;
        bool power_saver;
        bool waiting;
    };
    auto success = [](RefreshGate& g) { schedule_next_refresh(g, T0, ScheduleOutcome::Success, 0.0); };
    // For each case, next_due gives the earliest time anything is due. refresh_waiting must give
    // the answer refresh_due would give, and the copy taken before the call proves that none of
    // the three fields changed.
    const Case cases[] = {
        {"nothing scheduled", [](RefreshGate&) {}, std::nullopt, T0 + 5000s, false, false},
        {"foreground due", [](RefreshGate& g) { make_foreground_due(g, T0); }, T0, T0, true, true},
        {"success, before its time", success, T0 + 900s, T0 + 899s, false, false},
        {"success, on time", success, T0 + 900s, T0 + 900s, false, true},
        {"success, on time under the power saver", success, T0 + 900s, T0 + 900s, true, false},
        {"wake, before its delay", [](RefreshGate& g) { schedule_wake_refresh(g, T0); }, T0 + 10s, T0 + 9s, false,
            false},
        {"wake, after its delay", [](RefreshGate& g) { schedule_wake_refresh(g, T0); }, T0 + 10s, T0 + 10s, false,
            true},
        {"wake before the scheduled refresh",
            [&](RefreshGate& g) {
                success(g);
                // The wake becomes due at +110 s, earlier than the success due at +900 s, so
                // next_due reports +110 s.
                schedule_wake_refresh(g, T0 + 100s);
            },
            T0 + 110s, T0 + 50s, false, false},
        {"a foreground wish held while loading",
            [](RefreshGate& g) {
                make_foreground_due(g, T0);
                // Checking while loading leaves the foreground wish pending. next_due reports it
                // at T0, and it waits even under the power saver.
                refresh_due(g, T0, true, false);
            },
            T0, T0 + 1s, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefreshGate gate;
        c.arrange(gate);
        EXPECT_EQ(next_due(gate), c.next);
        auto before = gate;
        EXPECT_EQ(refresh_waiting(gate, c.now, c.power_saver), c.waiting);
        EXPECT_EQ(gate.due_at, before.due_at);
        EXPECT_EQ(gate.wake_at, before.wake_at);
        EXPECT_EQ(gate.pending, before.pending);
    }
}

TEST(TodayGate, BackoffSequenceAndJitterBounds)
{
    // The base starts at 60 s and doubles per failure, reaching a cap of 1800 s by the sixth.
    // Jitter scales it by ±20 %: -1 gives ×0.8, and 5.0 is clamped so it also gives ×1.2.
    const double bases[] = {60, 120, 240, 480, 960, 1800, 1800};
    for (std::uint32_t n = 1; n <= 7; ++n) {
        EXPECT_DOUBLE_EQ(refresh_backoff(n, 0.0).count(), bases[n - 1]) << n;
        EXPECT_DOUBLE_EQ(refresh_backoff(n, -1.0).count(), bases[n - 1] * 0.8);
        EXPECT_DOUBLE_EQ(refresh_backoff(n, 5.0).count(), bases[n - 1] * 1.2);
    }
    // Zero failures are treated like one (60 s). Forty failures give 1800 × 1.2 = 2160 s.
    EXPECT_DOUBLE_EQ(refresh_backoff(0, 0.0).count(), 60);
    EXPECT_DOUBLE_EQ(refresh_backoff(40, 1.0).count(), 2160);
    // With no hex string the jitter is 0. Otherwise the byte maps onto [-1, 1], so "00" gives -1
    // and "ff" gives 1.
    EXPECT_DOUBLE_EQ(jitter_from_hex(std::nullopt), 0.0);
    EXPECT_DOUBLE_EQ(jitter_from_hex("00"), -1.0);
    EXPECT_DOUBLE_EQ(jitter_from_hex("ff"), 1.0);
    EXPECT_NEAR(jitter_from_hex("zz"), 128.0 / 255 * 2 - 1, 1e-12);
    // jitter_factor is random, so it is sampled several times only to check its bounds.
    for (int i = 0; i < 20; ++i) {
        auto j = jitter_factor();
        EXPECT_GE(j, -1.0);
        EXPECT_LE(j, 1.0);
    }
}

TEST(TodayGate, TransientBacksOffPermanentStops)
{
    RefreshGate gate;
    for (int i = 1; i <= 3; ++i)
        schedule_next_refresh(gate, T0, ScheduleOutcome::Transient, 0.0);
    EXPECT_EQ(gate.failure_count, 3u);
    // After three transient failures, failure_count is 3 and the refresh is due at the third base,
    // 240 s.
    EXPECT_EQ(gate.due_at, T0 + 240s);
    schedule_next_refresh(gate, T0, ScheduleOutcome::Permanent, 0.0);
    EXPECT_EQ(gate.failure_count, 0u);
    // A permanent failure resets the count and clears due_at, so no background refresh remains
    // scheduled.
    EXPECT_FALSE(gate.due_at);
}

TEST(TodayGate, ClassifiesOutcomes)
{
    using E = api::PageClientError;
    struct Case {
        E error;
        ScheduleOutcome schedule;
        NoticeOutcome notice;
    };
    using S = ScheduleOutcome;
    using N = NoticeOutcome;
    // Network, undecodable, 429 and 503 errors are retried; only 429 gets the RateLimited notice.
    // A 404, a sign-out and an unprocessable answer stop scheduling.
    const Case cases[] = {{E::network("x"), S::Transient, N::Failure}, {E::malformed("x"), S::Transient, N::Failure},
        {E::api(429, ""), S::Transient, N::RateLimited}, {E::api(503, ""), S::Transient, N::Failure},
        {E::api(404, ""), S::Permanent, N::Failure}, {E::signed_out(), S::Permanent, N::Failure},
        {E {E::Kind::Unprocessable, 0, ""}, S::Permanent, N::Failure}};
    for (const auto& c : cases) {
        auto message = failed_message(c.error, 1);
        EXPECT_EQ(classify_schedule_outcome(message), c.schedule);
        EXPECT_EQ(classify_notice_outcome(message), c.notice);
    }
    // Profile, series and animal are present, but the data part is missing.
    auto only_data = load_today(TodayResponse {ProfileOut {}, SeriesResponse {}, AnimalEnvelope {}}, 1);
    EXPECT_EQ(classify_schedule_outcome(only_data), ScheduleOutcome::Transient); // the missing data part is transient
    EXPECT_EQ(classify_notice_outcome(only_data), NoticeOutcome::Success); // and does not count for the notice
}

} // namespace
} // namespace quendry::page::today
