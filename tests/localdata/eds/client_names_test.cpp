/*
 * Tests for three helpers used to find and query the calendar service on the bus. One picks the
 * bus name with the highest version number after a prefix. One reads a source's key file into a
 * display name, a calendar backend and an enabled flag. One builds the time-range query sent for a
 * span of dates.
 */
#include "localdata/eds/client.hpp"
#include "localdata/eds/service_name.hpp"
#include "localdata/eds/source_data.hpp"

#include <gtest/gtest.h>

namespace quendry::localdata::eds {
namespace {

TEST(PickBusName, HighestVersionWins)
{
    // Every candidate name is built from this prefix plus a suffix, so only the suffix decides.
    const std::string p(SOURCES_SERVICE_PREFIX);
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::optional<std::string> picked;
    };
    // The suffix must be all decimal digits and fit in 64 bits. So "+3", 21 nines and
    // 18446744073709551616 are ignored, while "12" beats "5" numerically. On a tie such as "7" and
    // "07", the name that comes later in the list is picked.
    const Case cases[] = {
        {"largest number, not the longest text", {p + "5", p + "12", p + "X"}, p + "12"},
        {"bare prefix, sign and 21 digits do not count", {p, p + "+3", p + std::string(21, '9'), "org.other9"},
            std::nullopt},
        {"equal numbers: the later one", {p + "7", p + "07"}, p + "07"},
        {"equal numbers: the later one, other order", {p + "07", p + "7"}, p + "7"},
        {"the largest 64-bit number still counts", {p + "1", p + "18446744073709551615"}, p + "18446744073709551615"},
        {"one past it does not", {p + "1", p + "18446744073709551616"}, p + "1"},
        {"a longer prefix is not this service", {p + "Extra3", p + "2"}, p + "2"},
        {"none at all", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_bus_name(c.names, SOURCES_SERVICE_PREFIX), c.picked) << c.name;
}

TEST(ParseSourceData, KeyFiles)
{
    struct Case {
        const char* name;
        const char* key_file;
        SourceData data;
    };
    // Names are trimmed of spaces and tabs, and CRLF line ends are read. BackendName counts only
    // under [Calendar]. Enabled is on when absent or "TRUE" and off for "1". A blank or missing
    // name becomes "Unnamed calendar". Comments, localised keys and keys before the first group
    // are ignored. With no readable [Data Source] group the result equals a default `SourceData`.
    const Case cases[] = {
        {"calendar with padded name",
            "[Data Source]\r\nDisplayName =  Work stuff  "
            "\t\r\nParent=local-stub\r\n\r\n[Calendar]\r\nBackendName=local\r\n",
            SourceData {"Work stuff", "local", true}},
        {"backend only under Data Source is not a calendar", "[Data Source]\nDisplayName=Book\nBackendName=local\n",
            SourceData {"Book", std::nullopt, true}},
        {"Enabled=TRUE", "[Data Source]\nEnabled=TRUE\n[Calendar]\nBackendName=caldav\n",
            SourceData {"Unnamed calendar", "caldav", true}},
        {"Enabled=1 is off", "[Data Source]\nEnabled=1\n", SourceData {"Unnamed calendar", std::nullopt, false}},
        {"blank name", "[Data Source]\nDisplayName=   \n[Calendar]\nBackendName=local\n",
            SourceData {"Unnamed calendar", "local", true}},
        {"localised keys, comments and keys before a group are ignored",
            "DisplayName=Early\n# [Calendar]\n[Data Source]\n; x=y\nDisplayName[de]=Arbeit\nDisplayName=Work\n",
            SourceData {"Work", std::nullopt, true}},
        {"group names are not trimmed", "[ Calendar ]\nBackendName=local\n", SourceData {}},
        {"not a key file", "\xff\x00garbage", SourceData {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_source_data(c.key_file), c.data) << c.name;
}

TEST(TimeRangeQuery, MidnightsInUtc)
{
    // Each date becomes midnight UTC in `make-time` form. The end date is its own midnight, so
    // 2027-01-28 adds no time of that day.
    EXPECT_EQ(time_range_query("2026-12-06", "2027-01-28"),
        R"((occur-in-time-range? (make-time "20261206T000000Z") (make-time "20270128T000000Z")))");
}

} // namespace
} // namespace quendry::localdata::eds
