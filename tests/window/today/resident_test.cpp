#include "window/today/resident.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quendry::window::today {
namespace {

using namespace std::chrono_literals;

struct RecordingNotifier : Notifier {
    std::vector<std::string> calls;
    void show(NoticeKind) override { calls.push_back("show"); }
    void withdraw(NoticeKind) override { calls.push_back("withdraw"); }
};

struct CountingSink : ReportSink {
    int zones = 0;
    int cancels = 0;
    void report_zone(const core::SecretString&) override { ++zones; }
    void cancel_reports() override { ++cancels; }
};

struct FakeProbe : PowerSaverProbe {
    bool on = false;
    bool power_saver_enabled() const override { return on; }
};

using Notice = page::today::NoticeOutcome;

class TodayResident : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = new_resident_context(notifier, visible, enabled, nullptr, [this] { return now; });
    }
    void outcome(page::today::NoticeOutcome notice,
        page::today::ScheduleOutcome schedule = page::today::ScheduleOutcome::Transient)
    {
        record_refresh_outcome(context, now, schedule, notice, 0.0);
    }
    Instant now {std::chrono::hours(10)};
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<bool> visible = std::make_shared<bool>(false);
    std::shared_ptr<bool> enabled = std::make_shared<bool>(true);
    ResidentContext context;
};

TEST_F(TodayResident, NoticeOnSecondHiddenFailureWithdrawnOnSuccess)
{
    outcome(Notice::Failure);
    EXPECT_TRUE(notifier->calls.empty());
    outcome(Notice::Failure);
    EXPECT_EQ(notifier->calls, std::vector<std::string> {"show"});
    outcome(Notice::Failure);
    EXPECT_EQ(notifier->calls.size(), 1u);
    outcome(Notice::Success, page::today::ScheduleOutcome::Success);
    EXPECT_EQ(notifier->calls, (std::vector<std::string> {"show", "withdraw"}));
    EXPECT_EQ(*context->last_success, now);
}

TEST_F(TodayResident, StreakStartedWhileVisibleStaysSilent)
{
    *visible = true;
    outcome(Notice::Failure);
    outcome(Notice::Failure);
    *visible = false;
    outcome(Notice::Failure);
    EXPECT_TRUE(notifier->calls.empty());
}

TEST_F(TodayResident, RateLimitNeitherCountsNorResets)
{
    outcome(Notice::Failure);
    outcome(Notice::RateLimited);
    EXPECT_EQ(context->notice_failures, 1u);
    EXPECT_TRUE(notifier->calls.empty());
    outcome(Notice::Failure);
    EXPECT_EQ(notifier->calls, std::vector<std::string> {"show"});
}

TEST_F(TodayResident, ShowingTheWindowWithdrawsAndRefreshesByAge)
{
    outcome(Notice::Success, page::today::ScheduleOutcome::Success);
    now += 299s;
    refresh_on_map(context);
    EXPECT_EQ(context->gate.due_at, now - 299s + 900s); // the schedule, not a map refresh
    now += 1s;
    refresh_on_map(context);
    EXPECT_EQ(context->gate.due_at, now);
    EXPECT_FALSE(context->gate.background);

    outcome(Notice::Failure);
    outcome(Notice::Failure);
    ASSERT_TRUE(context->notice_shown);
    refresh_on_map(context);
    EXPECT_EQ(notifier->calls.back(), "withdraw");
    EXPECT_FALSE(context->notice_shown);
}

TEST_F(TodayResident, ResetWithdrawsAndCancelsReports)
{
    auto sink = std::make_shared<CountingSink>();
    set_report_sink(context, sink);
    send_zone_report(context, core::SecretString("c"));
    EXPECT_EQ(sink->zones, 1);
    outcome(Notice::Failure);
    outcome(Notice::Failure);
    reset_resident_context(context);
    EXPECT_EQ(notifier->calls.back(), "withdraw");
    EXPECT_EQ(sink->cancels, 1);
    EXPECT_FALSE(*context->last_success);
    EXPECT_FALSE(context->gate.due_at);
}

TEST_F(TodayResident, PowerProbeAndWake)
{
    EXPECT_FALSE(power_saver_active(context));
    auto probe = std::make_unique<FakeProbe>();
    probe->on = true;
    set_power_monitor(context, std::move(probe));
    EXPECT_TRUE(power_saver_active(context));
    schedule_wake_refresh(context);
    EXPECT_EQ(context->gate.wake_at, now + 10s);
}

} // namespace
} // namespace quendry::window::today
