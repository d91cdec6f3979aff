#include "page/today/views.hpp"

#include <gtest/gtest.h>

namespace quendry::page::today {
namespace {

template <typename T> SectionSlot<T> slot(std::optional<T> value, SectionState state)
{
    return SectionSlot<T> {std::move(value), state};
}

std::vector<std::string> texts(const std::vector<page::common::Prompt>& list)
{
    std::vector<std::string> out;
    for (const auto& p : list)
        out.push_back(p.text());
    return out;
}

TEST(TodayViews, BriefNotes)
{
    auto none = brief_view(slot<Brief>(std::nullopt, SectionState::Failed));
    EXPECT_EQ(none.title, "The day so far");
    EXPECT_FALSE(none.verdict);
    EXPECT_EQ(none.note, "This section couldn't be loaded.");
    auto kept = brief_view(slot<Brief>(Brief {"v", {"a"}, {}}, SectionState::Failed));
    EXPECT_EQ(kept.verdict, "v");
    EXPECT_EQ(kept.note, "Couldn't refresh this section.");
    EXPECT_FALSE(brief_view(slot<Brief>(std::nullopt, SectionState::Absent)).title);
}

TEST(TodayViews, IntentionWithoutLineIsHidden)
{
    EXPECT_FALSE(intention_view(slot<Intention>(Intention {}, SectionState::Ready)).title);
    EXPECT_EQ(intention_view(slot<Intention>(Intention {"call"}, SectionState::Ready)).line, "call");
}

TEST(TodayViews, DayAhead)
{
    Agenda no_calendar {false, "server summary", {}, {}};
    auto absent_weather = slot<Weather>(std::nullopt, SectionState::Absent);
    EXPECT_FALSE(day_ahead_view(absent_weather, slot<Agenda>(no_calendar, SectionState::Ready)).title);
    auto failed = day_ahead_view(absent_weather, slot<Agenda>(std::nullopt, SectionState::Failed));
    EXPECT_EQ(failed.title, "The day ahead");
    EXPECT_EQ(failed.agenda_note, "This section couldn't be loaded.");
    auto ready = day_ahead_view(slot<Weather>(Weather {"clear", {}, {}, {}}, SectionState::Ready),
        slot<Agenda>(no_calendar, SectionState::Ready));
    EXPECT_EQ(ready.headline, "clear");
    EXPECT_EQ(ready.summary, "Connect a calendar from Sources to see your day here.");
}

TodayPayload with_lede(const char* metric, const char* band, double value, std::optional<double> delta)
{
    TodayPayload p;
    p.lede = Lede {metric, Delta {value, std::nullopt, band}, 14, delta};
    return p;
}

TEST(TodayPrompts, Table)
{
    const std::string fixed1 = "What should I pay attention to today?";
    const std::string fixed2 = "What can wait until tomorrow?";
    auto small = with_lede("steps", "above", 9500, 19.9);
    EXPECT_EQ(texts(prompts(small, true)), (std::vector<std::string> {fixed1, fixed2}));
    auto big = with_lede("steps", "above", 9500, -25);
    EXPECT_EQ(texts(prompts(big, true))[0], "My steps is 9500, above my usual. What explains it?");
    auto sleep = with_lede("sleep_hours", "below", 5.2, -30);
    sleep.lede_series = LedeSeries {{}, "h", {}};
    EXPECT_EQ(texts(prompts(sleep, true))[0], "My sleep is 5.2 h, below my usual. What explains it?");

    auto typical = with_lede("steps", "typical", 1, {});
    EXPECT_EQ(texts(prompts(typical, true))[0], "Everything is near my usual this morning. What is worth keeping up?");
    typical.metric_entries.push_back(RhythmEntry {.latest = 7, .days_since_latest = 2, .key = "sleep_hours"});
    EXPECT_EQ(texts(prompts(typical, true)),
        (std::vector<std::string> {"There is no sleep reading for last night. What did I miss?", fixed1, fixed2}));
    EXPECT_TRUE(prompts(typical, false).empty());
    EXPECT_EQ(texts(prompts(TodayPayload {}, true)), (std::vector<std::string> {fixed1, fixed2}));
}

} // namespace
} // namespace quendry::page::today
