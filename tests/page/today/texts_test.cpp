/*
 * Tests the user-facing strings of Today. It covers the greeting, the date, the age of the last
 * update, the lede sentence, the tile value, subtitle and unit, the cards caption, and the status
 * and age of a source row. The fixture pins the time zone, so date and age strings do not depend
 * on the host.
 */
#include "page/today/texts.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::today {
namespace {

using page::common::LocalDateTime;

// Every time here is read in one pinned zone.
class TodayTexts : public test::IsolatedTest {
protected:
    // TZ is set before each test, so every time parse and every rendered date uses one zone.
    void SetUp() override { env.set("TZ", "UTC"); }
};

TEST_F(TodayTexts, GreetingAndDate)
{
    // With no profile or an empty name, the greeting has no name. A name is inserted as given,
    // markup included.
    EXPECT_EQ(greeting(std::nullopt), "Good morning.");
    EXPECT_EQ(greeting(ProfileOut {1, "", ""}), "Good morning.");
    EXPECT_EQ(greeting(ProfileOut {1, "<b>Robin</b>", ""}), "Good morning, <b>Robin</b>.");
    // The date reads weekday, day and month, with no year.
    EXPECT_EQ(date_text(LocalDateTime {2026, 12, 14, 8}), "Monday 14 December");
    EXPECT_EQ(date_text(LocalDateTime {2027, 1, 1, 0}), "Friday 1 January");
}

TEST_F(TodayTexts, Updated)
{
    using std::chrono::seconds;
    // No age gives no text, and anything under a minute is "just now". Longer ages are given in
    // whole minutes or hours, singular at 1.
    EXPECT_FALSE(updated_text(std::nullopt));
    EXPECT_EQ(updated_text(seconds(5)), "Updated just now");
    EXPECT_EQ(updated_text(seconds(60)), "Updated about 1 minute ago");
    EXPECT_EQ(updated_text(seconds(300)), "Updated about 5 minutes ago");
    EXPECT_EQ(updated_text(seconds(7200)), "Updated about 2 hours ago");
}

TEST_F(TodayTexts, Lede)
{
    // With no baseline, the sentence notes too little history and includes the unit when one is
    // given. A baseline adds the typical value over window days. A reading without a value says
    // nothing was measured.
    EXPECT_EQ(lede_text(std::nullopt, std::nullopt), "Not enough evidence yet for a lede reading.");
    Lede sleep {"sleep_hours", Delta {7.5, std::nullopt, ""}, 14, {}};
    EXPECT_EQ(lede_text(sleep, "h"), "Sleep 7.5 h, not enough history yet for a typical value.");
    sleep.reading.baseline = 7;
    EXPECT_EQ(lede_text(sleep, std::nullopt), "Sleep 7.5, typical for you is 7 over 14 days.");
    sleep.reading.value.reset();
    EXPECT_EQ(lede_text(sleep, "h"), "Sleep: nothing measured yet.");
}

TEST_F(TodayTexts, Tiles)
{
    // Steps round to a whole number with thousands separators, so 999.5 becomes 1,000. Active
    // energy rounds with no separator, and sleep keeps one decimal. A huge value is clamped to the
    // largest 64-bit integer, and no latest value gives no text.
    EXPECT_EQ(tile_value_text(RhythmEntry {.latest = 999.5, .key = "steps"}), "1,000");
    EXPECT_EQ(tile_value_text(RhythmEntry {.latest = 12345, .key = "steps"}), "12,345");
    EXPECT_EQ(tile_value_text(RhythmEntry {.latest = 432.4, .key = "active_energy"}), "432");
    EXPECT_EQ(tile_value_text(RhythmEntry {.latest = 7, .key = "sleep_hours"}), "7.0");
    EXPECT_EQ(tile_value_text(RhythmEntry {.latest = 1e30, .key = "hrv"}), "9223372036854775807");
    EXPECT_FALSE(tile_value_text(RhythmEntry {.key = "hrv"}));
    // Ten of the fourteen slots hold values. A latest value one day old reads "yesterday", and
    // older ones read "N days ago".
    RhythmEntry entry {.latest = 1, .days_since_latest = 1};
    for (int i = 0; i < 14; ++i)
        entry.values.push_back(i < 10 ? std::optional<double>(1) : std::nullopt);
    EXPECT_EQ(tile_subtitle(entry), "yesterday · 10 of 14 days");
    entry.days_since_latest = 3;
    EXPECT_EQ(tile_subtitle(entry), "3 days ago · 10 of 14 days");
    // The unit "count" is hidden, and other units show as given.
    EXPECT_FALSE(tile_unit_label(RhythmEntry {.unit = "count"}));
    EXPECT_EQ(tile_unit_label(RhythmEntry {.unit = "kcal"}), "kcal");
    // Only the caption's opening words are checked.
    EXPECT_EQ(cards_caption(0).substr(0, 45), "Your synced understory over the recent window");
}

TEST_F(TodayTexts, SourceRows)
{
    // No connector means NotConnected. A stalled connector needs attention, and an ok one is
    // Healthy unless needs_attention_since is set.
    SourceRow none {.source = "a", .kind = "k"};
    EXPECT_EQ(source_row_status(none), SourceStatus::NotConnected);
    SourceRow stalled {.source = "b", .kind = "k", .connector = ConnectorHealth {.health = "stalled"}};
    EXPECT_EQ(source_row_status(stalled), SourceStatus::NeedsAttention);
    SourceRow ok {.source = "c", .kind = "k", .connector = ConnectorHealth {.health = "ok"}};
    EXPECT_EQ(source_row_status(ok), SourceStatus::Healthy);
    ok.connector->needs_attention_since = "x";
    EXPECT_EQ(source_row_status(ok), SourceStatus::NeedsAttention);

    LocalDateTime now {2026, 12, 14, 12};
    SourceRow synced {.source = "d",
        .kind = "k",
        .last_ts = "2026-12-13T10:00:00",
        .connector = ConnectorHealth {.health = "ok", .last_synced_at = "2026-12-10T12:00:00Z"}};
    // The age uses the connector's last sync: 4 days before now. When that time cannot be parsed,
    // it falls back to last_ts, one day back, which gives "yesterday".
    EXPECT_EQ(source_row_age(synced, now), "4 days ago");
    synced.connector->last_synced_at = "not a time";
    EXPECT_EQ(source_row_age(synced, now), "yesterday");
    // A row with no times gives an empty age.
    EXPECT_EQ(source_row_age(none, now), "");
    // A non-empty age is appended after a dot.
    EXPECT_EQ(attention_subtitle(""), "Needs attention");
    EXPECT_EQ(attention_subtitle("today"), "Needs attention · today");
}

} // namespace
} // namespace quendry::page::today
