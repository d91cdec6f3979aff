/*
 * Tests the pure functions behind the local calendar page. display_state picks one state by a
 * fixed priority, and the text functions turn a state, the consent record and the last read into
 * strings. compose_view joins these into the view. The consent helpers edit the record, and
 * namespace_from_profile turns a profile answer and an installation id into a namespace key or an
 * error text.
 */
#include "page/localsource/consent.hpp"
#include "page/localsource/display.hpp"
#include "page/localsource/namespace_task.hpp"

#include <gtest/gtest.h>

namespace quendry::page::localsource {
namespace {

using localdata::eds::LocalCalendar;

// Uids default to {"a"}, so an enabled record counts as having a calendar ticked unless {} is
// passed.
ConsentRecord record(bool enabled, std::vector<std::string> uids = {"a"}, std::optional<std::uint64_t> events = {},
    std::optional<std::string> read_at = {})
{
    ConsentRecord out;
    out.calendars_enabled = enabled;
    out.calendar_uids = std::move(uids);
    out.events = events;
    out.read_at = std::move(read_at);
    return out;
}

TEST(DisplayState, FirstConditionThatHolds)
{
    struct Case {
        const char* name;
        bool namespace_known;
        ConsentRecord record;
        CalendarsState last;
        bool reading;
        DisplayState state;
    };
    // The order shows the priority. No namespace or consent off gives Off even while reading.
    // Unavailable beats partial, and reading beats both Unavailable and none ticked. None ticked
    // beats partial.
    const Case cases[] = {
        {"no namespace", false, record(true), {}, false, DisplayState::Off},
        {"consent off", true, record(false), {}, true, DisplayState::Off},
        {"unavailable", true, record(true), {.unavailable = true, .partial = true}, false, DisplayState::Unavailable},
        {"reading beats unavailable", true, record(true), {.unavailable = true}, true, DisplayState::Reading},
        {"reading beats none ticked", true, record(true, {}), {}, true, DisplayState::Reading},
        {"none ticked beats partial", true, record(true, {}), {.partial = true}, false, DisplayState::NoneTicked},
        {"partial", true, record(true), {.partial = true}, false, DisplayState::Partial},
        {"read", true, record(true), {}, false, DisplayState::Read},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_state(c.namespace_known, c.record, c.last, c.reading), c.state) << c.name;
}

TEST(DisplayTexts, SwitchSubtitle)
{
    // Off ignores the count of 3. The others pluralise: 1 calendar, but 0 and 4 calendars.
    EXPECT_EQ(switch_subtitle(DisplayState::Off, 3), "Nothing is read until you turn this on");
    EXPECT_EQ(switch_subtitle(DisplayState::Unavailable, 0),
        "Evolution Data Server isn't available on this computer, so there are no local calendars to read. Quendry "
        "uses it to read calendars Evolution and GNOME Calendar keep here.");
    EXPECT_EQ(switch_subtitle(DisplayState::Read, 1), "Evolution Data Server \u00B7 1 calendar found");
    EXPECT_EQ(switch_subtitle(DisplayState::NoneTicked, 0), "Evolution Data Server \u00B7 0 calendars found");
    EXPECT_EQ(switch_subtitle(DisplayState::Partial, 4), "Evolution Data Server \u00B7 4 calendars found");
}

TEST(DisplayTexts, ReadStatus)
{
    struct Case {
        DisplayState state;
        ConsentRecord record;
        std::uint64_t last_events;
        const char* text;
    };
    const std::string at = "2026-12-13T10:00:00Z";
    // Reading ignores the record. Read with no read_at says never read, even with 9 last events.
    // With record events 5, a last count of 3 still shows 5 but 12 shows 12. A record with no
    // count shows the last count of 7. Partial adds the retry hint.
    const Case cases[] = {
        {DisplayState::Reading, record(true, {"a"}, 5, at), 0, "Reading this computer's calendars\u2026"},
        {DisplayState::Read, record(true), 9, "Never read yet."},
        {DisplayState::Read, record(true, {"a"}, 5, at), 3, "Read \u00B7 5 events"},
        {DisplayState::Read, record(true, {"a"}, 5, at), 12, "Read \u00B7 12 events"},
        {DisplayState::Read, record(true, {"a"}, std::nullopt, at), 7, "Read \u00B7 7 events"},
        {DisplayState::Partial, record(true, {"a"}, 2, at), 0,
            "Read \u00B7 2 events \u00B7 some calendars couldn't be read. Try Refresh."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_status(c.state, c.record, CalendarsState {.events = c.last_events}), c.text);
}

TEST(DisplayTexts, Caption)
{
    EXPECT_EQ(block_caption(CalendarsState {.events = 12, .skipped = 3}),
        "12 events from this computer. 3 aren't shown: they repeat or started before this window.");
    // With no skipped entries the second sentence is left out.
    EXPECT_EQ(block_caption(CalendarsState {.events = 0}), "0 events from this computer.");
}

TEST(ComposeView, OffAndOn)
{
    // The 4 is the event count, as the caption below shows; the two calendars are what "2
    // calendars found" counts.
    const CalendarsState last {{{"a", "Work", true}, {"b", "Home", false}}, 4, 0, false, false};
    auto off = compose_view(false, record(true), last, false);
    EXPECT_FALSE(off.switch_on);
    EXPECT_FALSE(off.block_on);
    EXPECT_EQ(off.read_status, "Never read yet.");
    EXPECT_EQ(off.switch_subtitle, "Nothing is read until you turn this on");

    // A profile error passed in replaces the read status even with an empty record.
    auto failed = compose_view(false, {}, {}, false, std::string(PROFILE_UNREADABLE));
    EXPECT_EQ(failed.read_status, PROFILE_UNREADABLE);

    auto on = compose_view(true, record(true, {"a"}, 4, "2026-12-13T10:00:00Z"), last, false);
    EXPECT_TRUE(on.switch_on);
    EXPECT_TRUE(on.block_on);
    EXPECT_EQ(on.calendars, last.calendars);
    EXPECT_EQ(on.caption, "4 events from this computer.");
    // The subtitle counts calendars in the last read, two, not the single ticked uid.
    EXPECT_EQ(on.switch_subtitle, "Evolution Data Server \u00B7 2 calendars found");
}

TEST(Consent, RecordSteps)
{
    auto r = record(true, {"a", "b"}, 3, "2026-12-13T10:00:00Z");
    r.skipped = 1;
    // Ticking "a" again adds no copy; "c" is appended at the end.
    set_ticked(r, "a", true);
    set_ticked(r, "c", true);
    EXPECT_EQ(r.calendar_uids, (std::vector<std::string> {"a", "b", "c"}));
    r.calendar_uids.push_back("a");
    // Unticking removes every copy, including the duplicate pushed above.
    set_ticked(r, "a", false);
    EXPECT_EQ(r.calendar_uids, (std::vector<std::string> {"b", "c"}));
    stop_reading(r);
    // stop_reading turns consent off and clears the event count, read time and the skipped count
    // of 1, but keeps the ticked uids.
    EXPECT_EQ(r, record(false, {"b", "c"}));
}

TEST(NamespaceFromProfile, Outcomes)
{
    using Profile = std::expected<nlohmann::json, std::string>;
    using Id = std::expected<std::string, std::string>;
    const std::string id(32, 'a');
    struct Case {
        const char* name;
        Profile profile;
        Id installation;
        std::expected<std::string, std::string> out;
    };
    // A fetch error's text passes through unchanged. A missing id, a float 3.0, a string "42" or a
    // missing installation id all become PROFILE_UNREADABLE, dropping the installation error's own
    // text. Only an integer id with an installation id yields namespace_key.
    const Case cases[] = {
        {"fetch failed", std::unexpected("could not reach the server"), id,
            std::unexpected("could not reach the server")},
        {"no id", nlohmann::json {{"name", "x"}}, id, std::unexpected(std::string(PROFILE_UNREADABLE))},
        {"id not an integer", nlohmann::json {{"id", 3.0}}, id, std::unexpected(std::string(PROFILE_UNREADABLE))},
        {"id as text", nlohmann::json {{"id", "42"}}, id, std::unexpected(std::string(PROFILE_UNREADABLE))},
        {"no installation id", nlohmann::json {{"id", 42}}, std::unexpected("no state directory"),
            std::unexpected(std::string(PROFILE_UNREADABLE))},
        {"fine", nlohmann::json {{"id", 42}}, id, storage::namespace_key(id, 42)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namespace_from_profile(c.profile, c.installation), c.out) << c.name;
}

} // namespace
} // namespace quendry::page::localsource
