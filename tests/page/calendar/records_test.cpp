#include "api/decode.hpp"
#include "page/calendar/records.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::calendar {
namespace {

TEST(CalendarRecords, BusyWeekFixture)
{
    auto window = api::decode_answer<Window>(test::api_fixture("calendar/busy-week.json"));
    ASSERT_TRUE(window) << window.error();
    EXPECT_EQ(window->from, "2026-12-07");
    EXPECT_EQ(window->to, "2026-12-14");
    ASSERT_EQ(window->calendars.size(), 3u);
    EXPECT_EQ(window->calendars[1], (CalendarSource {"cal-home", "outlook", "h1", "Home"}));
    ASSERT_EQ(window->events.size(), 7u);
    const auto& first = window->events[0];
    EXPECT_EQ(first.duration_minutes, 30);
    EXPECT_TRUE(first.recurring);
    EXPECT_EQ(window->events[1].end, std::nullopt);
    EXPECT_EQ(window->events[2].date, "2026-12-08");
    EXPECT_EQ(window->events[5].title, "Late call"); // an unknown nested field is passed over
}

TEST(CalendarRecords, EmptyObjectTakesEveryDefault)
{
    auto window = api::decode_answer<Window>("{}");
    ASSERT_TRUE(window);
    EXPECT_EQ(*window, Window {});
}

struct DecodeCase {
    const char* name;
    const char* body;
    bool ok;
};

class CalendarDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(CalendarDecode, AcceptsOrRefusesTheWholeAnswer)
{
    auto window = api::decode_answer<Window>(GetParam().body);
    EXPECT_EQ(window.has_value(), GetParam().ok) << (window ? "" : window.error());
}

INSTANTIATE_TEST_SUITE_P(Cases, CalendarDecode,
    ::testing::Values(
        DecodeCase {"null_end_and_duration", R"({"events":[{"end":null,"duration_minutes":null}]})", true},
        DecodeCase {"negative_id", R"({"events":[{"id":-5}]})", true},
        DecodeCase {"unknown_fields_any_value", R"({"events":[{"x":{"a":1},"y":[1],"z":null}],"w":3})", true},
        DecodeCase {"null_title", R"({"events":[{"title":null}]})", false},
        DecodeCase {"fractional_id", R"({"events":[{"id":1.0}]})", false},
        DecodeCase {"negative_total", R"({"total":-1})", false},
        DecodeCase {"duplicate_key", R"({"calendars":[{"key":"a","key":"b"}]})", false},
        DecodeCase {"null_all_day", R"({"events":[{"all_day":null}]})", false},
        DecodeCase {"number_as_text", R"({"from":20261207})", false}, DecodeCase {"not_an_object", R"([1,2)", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendry::page::calendar
