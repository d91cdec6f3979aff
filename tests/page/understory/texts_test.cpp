/*
 * Tests the understory page's text helpers: day headings, day-row details, the latest-days note,
 * updated and recorded lines, local memory dates, earlier-memory details and reading values. Each
 * test feeds fixed inputs and compares exact strings, so wording changes must be made here too.
 * The fixture pins TZ so that every helper that turns a timestamp into a local date gives the same
 * answer on any machine. Input that cannot be read comes back unchanged, becomes an empty
 * optional, or is replaced by a fixed phrase, depending on the helper.
 */
#include "page/understory/texts.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <format>

namespace quendry::page::understory {
namespace {

// Local dates are read in New York, five hours behind UTC in winter.
class UnderstoryTexts : public test::IsolatedTest {
protected:
    // env comes from the IsolatedTest base. Setting TZ here, before each test body, is what makes
    // the New York dates below hold.
    void SetUp() override { env.set("TZ", "America/New_York"); }
};

// One input string and the exact text expected back for it.
struct TextCase {
    const char* in;
    const char* out;
};

TEST_F(UnderstoryTexts, DayHeadings)
{
    // Only a zero-padded YYYY-MM-DD of a real date becomes a weekday heading. An unpadded date, 30
    // February, a full timestamp, the empty string and free text all come back exactly as given.
    for (auto [in, out] : std::initializer_list<TextCase> {{"2025-03-04", "Tuesday, March 4, 2025"},
             {"2026-12-31", "Thursday, December 31, 2026"}, {"2025-3-4", "2025-3-4"}, {"2025-02-30", "2025-02-30"},
             {"2025-03-04T10:00:00Z", "2025-03-04T10:00:00Z"}, {"", ""}, {"someday", "someday"}})
        EXPECT_EQ(format_day_heading(in), out) << in;
}

TEST_F(UnderstoryTexts, DayRowDetail)
{
    // A settled day shows name and state. An unsettled one adds "so far today".
    EXPECT_EQ(day_row_detail("Otter", "Playful", true), "Otter · Playful");
    EXPECT_EQ(day_row_detail("Otter", "Playful", false), "Otter · Playful · so far today");
}

TEST_F(UnderstoryTexts, LatestDaysNote)
{
    // The page's dates count back one day at a time from 2026-12-28, with 28 days to each month.
    // For example, i = 27 gives 2026-12-01, i = 28 gives 2026-11-28, and i = 89 gives 12 - 3 = 9
    // and 28 - 5 = 23, so 2026-09-23.
    auto page_with = [](std::size_t days, std::optional<std::string> started_on) {
        TwinPage page;
        for (std::size_t i = 0; i < days; ++i)
            page.days.push_back(LedgerDay {.date = std::format("2026-{:02}-{:02}", 12 - i / 28, 28 - i % 28)});
        page.started_on = std::move(started_on);
        return page;
    };
    // The oldest date in a 90-day page, 2026-09-23.
    auto ninetieth = page_with(90, {}).days[89].date;
    struct Case {
        std::size_t days;
        std::optional<std::string> started_on;
        bool due;
    };
    // The note is due only for exactly 90 days and a start date before the oldest listed day. A
    // start date equal to that day, or in the future, gives no note, and neither does a missing
    // one. The seven-character start "2026-09" counts as earlier than "2026-09-23".
    for (const auto& c : std::initializer_list<Case> {{90, "2020-01-01", true}, {89, "2020-01-01", false},
             {91, "2020-01-01", false}, {90, std::nullopt, false}, {90, ninetieth, false},
             {90, ninetieth.substr(0, 7), true}, {90, "2099-01-01", false}})
        EXPECT_EQ(latest_days_note_due(page_with(c.days, c.started_on)), c.due)
            << c.days << " " << c.started_on.value_or("none");
}

TEST_F(UnderstoryTexts, UpdatedAndRecordedTakeTheTimestampsOwnOffset)
{
    // Late on the 12th in Berlin is the 12th, though New York is still on
    // the 12th too and UTC already on the 13th.
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> updated;
        std::string recorded;
    };
    // With an offset, the date is read in that offset, not in New York: 00:30 at +01:00 stays the
    // 13th. A timestamp with no offset, with or without a fraction, is enough for "Updated" but
    // not for "Recorded". Unreadable or missing input gives no updated line at all.
    for (const auto& c : std::initializer_list<Case> {
             {"2026-12-13T00:30:00+01:00", "Updated on December 13, 2026.", "Recorded on December 13, 2026."},
             {"2026-12-12T23:30:00-05:00", "Updated on December 12, 2026.", "Recorded on December 12, 2026."},
             {"2026-12-12T23:30:00", "Updated on December 12, 2026.", "Recorded, but not when."},
             {"2026-12-12T23:30:00.125", "Updated on December 12, 2026.", "Recorded, but not when."},
             {"yesterday", std::nullopt, "Recorded, but not when."},
             {std::nullopt, std::nullopt, "Recorded, but not when."}}) {
        EXPECT_EQ(updated_on_text(c.in), c.updated) << c.in.value_or("none");
        EXPECT_EQ(recorded_on_text(c.in), c.recorded) << c.in.value_or("none");
    }
}

TEST_F(UnderstoryTexts, MemoryLocalDateUsesTheLocalZone)
{
    // 03:00Z on the 13th is 22:00 on the 12th in New York, and 06:00Z is 01:00 on the 13th. A
    // timestamp with no offset is taken as already local. A bare date or free text has no time, so
    // the result is empty.
    EXPECT_EQ(memory_local_date("2026-12-13T03:00:00Z"), "2026-12-12");
    EXPECT_EQ(memory_local_date("2026-12-13T06:00:00Z"), "2026-12-13");
    EXPECT_EQ(memory_local_date("2026-12-13T03:00:00"), "2026-12-13");
    EXPECT_EQ(memory_local_date("2026-12-13"), std::nullopt);
    EXPECT_EQ(memory_local_date("not a time"), std::nullopt);
}

TEST_F(UnderstoryTexts, EarlierMemoryDetail)
{
    // 02:00Z on 1 December is 21:00 on 30 November in New York, so the day moves back. The
    // offset-free time keeps its own date.
    MemoryFact ended {.ended_at = "2026-12-01T02:00:00Z"};
    EXPECT_EQ(earlier_memory_detail(ended), "Ended on November 30, 2026");
    MemoryFact naive {.ended_at = "2026-12-01T02:00:00"};
    EXPECT_EQ(earlier_memory_detail(naive), "Ended on December 1, 2026");
    MemoryFact unreadable {.ended_at = "soon"};
    // An unreadable end time, or no end time with only superseded_by set, gives "Replaced".
    EXPECT_EQ(earlier_memory_detail(unreadable), "Replaced");
    EXPECT_EQ(earlier_memory_detail(MemoryFact {.superseded_by = 4}), "Replaced");
}

TEST_F(UnderstoryTexts, ReadingValuesHaveNoDecimals)
{
    // Values round to the nearest whole number: 61.4 gives 61, 8421.2 gives 8421, and -3.6 gives
    // -4. Zero prints as 0.
    for (auto [in, out] : std::initializer_list<std::pair<double, const char*>> {
             {61.4, "61"}, {8421.2, "8421"}, {48.0, "48"}, {-3.6, "-4"}, {0.0, "0"}})
        EXPECT_EQ(reading_value_text(in), out) << in;
}

} // namespace
} // namespace quendry::page::understory
