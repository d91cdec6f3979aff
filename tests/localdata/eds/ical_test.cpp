/*
 * Tests for the iCalendar reading steps: unfolding text into lines, splitting one line into name,
 * parameters and value, unescaping text values, reading a single VEVENT into an `IcalEvent`, and
 * reading a batch of objects with a count of those not used. The cases cover mixed line ends,
 * quoted parameters, repeated properties, nested components, the byte limit for one object and the
 * count limit for a batch.
 */
#include "localdata/eds/ical.hpp"
#include "localdata/eds/ical/line.hpp"

#include <gtest/gtest.h>

namespace quendry::localdata::eds::ical {
namespace {

// The body must end with its own line end, because END:VEVENT is appended directly.
std::string event_text(std::string_view body)
{
    return "BEGIN:VEVENT\r\n" + std::string(body) + "END:VEVENT\r\n";
}

TEST(UnfoldLines, FoldsAndLineEnds)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // A fold drops the line end and exactly one leading blank or tab, so "  sync" keeps one space.
    // A final line end leaves an empty last line, only one CR before LF is removed, and a
    // continuation with nothing before it stays its own line.
    const Case cases[] = {
        {"crlf fold keeps the second blank", "SUMMARY:Team\r\n  sync\r\nUID:a\r\n", {"SUMMARY:Team sync", "UID:a", ""}},
        {"tab continues a line", "SUMMARY:a\n\tb\n", {"SUMMARY:ab", ""}},
        {"only one CR is removed", "A:1\r\r\nB:2", {"A:1\r", "B:2"}},
        {"a double blank line stays two empty lines", "A:1\r\n\r\n\r\nB:2", {"A:1", "", "", "B:2"}},
        {"a continuation first is a line of its own", " lead\nA:1", {" lead", "A:1"}},
        {"empty text", "", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unfold_lines(c.text), c.lines) << c.name;
}

TEST(ContentLine, NamesParametersAndValues)
{
    struct Case {
        const char* line;
        std::optional<ContentLine> parsed;
    };
    // Property and parameter names are upper-cased while values keep their case. Quotes are
    // removed, and a quoted value can hold ; and :. An unclosed quote keeps its quote and runs to
    // the end, leaving an empty value. Empty parameters and ones without = are dropped, and blanks
    // around names are trimmed but the value keeps its own. A line needs ':' or ';' and a
    // non-empty name.
    const Case cases[] = {
        {"dtstart;value=DATE:20260101", ContentLine {"DTSTART", {{"VALUE", "DATE"}}, "20260101"}},
        {R"(DTSTART;X-A="a;b:c";VALUE=date:20260102)",
            ContentLine {"DTSTART", {{"X-A", "a;b:c"}, {"VALUE", "date"}}, "20260102"}},
        {R"(X;P="open:1)", ContentLine {"X", {{"P", "\"open:1"}}, ""}},
        {"X;;NOEQ;A = b :v:w", ContentLine {"X", {{"A", "b"}}, "v:w"}},
        {"  summary  : padded ", ContentLine {"SUMMARY", {}, " padded "}},
        {"X;A=1", ContentLine {"X", {{"A", "1"}}, ""}},
        {"no separator here", std::nullopt},
        {":value without name", std::nullopt},
        {"  ;A=1:v", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_content_line(c.line), c.parsed) << c.line;
}

TEST(UnescapeText, Rfc5545Escapes)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"(a\, b\; c)", "a, b; c"},
        {R"(one\ntwo\NThree)", "one\ntwo\nThree"},
        {R"(back\\slash)", "back\\slash"},
        {R"(keep\x)", "keep\\x"},
        {R"(end\)", "end\\"},
        {R"(\\n)", "\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unescape_text(c.in), c.out) << c.in;
}

TEST(ParseIcalEvent, FieldsOfOneObject)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<IcalEvent> event;
    };
    // VALUE=DATE in any case marks the event all day, and that mark stays when a later DTSTART
    // replaces the value. A TZID is remembered without changing the time. RRULE or RECURRENCE-ID
    // alone marks repeating. Lines inside VALARM and VTIMEZONE are ignored, and an object without
    // a UID gives nothing.
    const Case cases[] = {
        {"plain event", event_text("UID:u1\r\nSUMMARY:Lunch\r\nDTSTART:20261214T120000Z\r\nDTEND:20261214T130000Z\r\n"),
            IcalEvent {"u1", "Lunch", "20261214T120000Z", "20261214T130000Z", false, false, std::nullopt}},
        {"VALUE=DATE in any case, lower-case name", event_text("UID:u2\r\ndtstart;value=Date:20261214\r\n"),
            IcalEvent {"u2", "", "20261214", std::nullopt, true, false, std::nullopt}},
        {"VALUE=DATE-TIME is not all day", event_text("UID:u3\r\nDTSTART;VALUE=DATE-TIME:20261214T080000\r\n"),
            IcalEvent {"u3", "", "20261214T080000", std::nullopt, false, false, std::nullopt}},
        {"quoted parameter holding ; and : before VALUE=DATE",
            event_text("UID:u4\r\nDTSTART;X-NOTE=\"a;b:c\";VALUE=DATE:20261215\r\n"),
            IcalEvent {"u4", "", "20261215", std::nullopt, true, false, std::nullopt}},
        {"TZID keeps the written time and is remembered",
            event_text("UID:u5\r\nDTSTART;TZID=Europe/Berlin:20261214T090000\r\n"),
            IcalEvent {"u5", "", "20261214T090000", std::nullopt, false, false, "Europe/Berlin"}},
        {"escapes in UID and SUMMARY", event_text("UID:a\\,b\r\nSUMMARY:Tea\\, cake\\nlater\r\n"),
            IcalEvent {"a,b", "Tea, cake\nlater", std::nullopt, std::nullopt, false, false, std::nullopt}},
        {"folded summary keeps one blank", event_text("UID:u6\r\nSUMMARY:Team\r\n  sync\r\n"),
            IcalEvent {"u6", "Team sync", std::nullopt, std::nullopt, false, false, std::nullopt}},
        {"RRULE repeats", event_text("UID:u7\r\nRRULE:FREQ=WEEKLY\r\n"),
            IcalEvent {"u7", "", std::nullopt, std::nullopt, false, true, std::nullopt}},
        {"RECURRENCE-ID alone repeats", event_text("UID:u8\r\nRECURRENCE-ID:20261214T090000Z\r\n"),
            IcalEvent {"u8", "", std::nullopt, std::nullopt, false, true, std::nullopt}},
        {"later values replace earlier ones, all_day stays",
            event_text("UID:old\r\nUID:new\r\nDTSTART;VALUE=DATE:20261201\r\nDTSTART:20261202T100000\r\n"),
            IcalEvent {"new", "", "20261202T100000", std::nullopt, true, false, std::nullopt}},
        {"alarm and time-zone lines do not retitle or move the event",
            event_text("UID:u9\r\nSUMMARY:Dentist\r\nDTSTART:20261214T090000Z\r\nBEGIN:VALARM\r\nACTION:EMAIL\r\n"
                       "SUMMARY:Reminder mail\r\nEND:VALARM\r\n")
                + "BEGIN:VTIMEZONE\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
            IcalEvent {"u9", "Dentist", "20261214T090000Z", std::nullopt, false, false, std::nullopt}},
        {"no UID", event_text("SUMMARY:Orphan\r\nDTSTART:20261214T090000Z\r\n"), std::nullopt},
        {"garbage", "\xff\xfe;;::\r\n\x80UID", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_ical_event(c.text), c.event) << c.name;
}

TEST(ParseIcalEvent, SizeLimitIsInclusive)
{
    const std::string head = "UID:big\r\nDESCRIPTION:";
    // Texts one under, at and one over the limit. The first two parse and the third is refused, so
    // the limit counts as allowed.
    for (const auto& [size, kept] :
        {std::pair {MAX_OBJECT_BYTES - 1, true}, {MAX_OBJECT_BYTES, true}, {MAX_OBJECT_BYTES + 1, false}}) {
        // Pads with 'x' after the head so the whole text is exactly `size` bytes.
        std::string text = head + std::string(size - head.size(), 'x');
        ASSERT_EQ(text.size(), size);
        EXPECT_EQ(parse_ical_event(text).has_value(), kept) << size;
    }
}

TEST(ParseObjects, CountsWhatItCannotUse)
{
    std::vector<std::string> objects;
    // 503 valid objects, then object 10 loses its UID. 499 events plus the one bad object make 500
    // looked at, and the 3 past them count as skipped too: 1 + 3 = 4.
    for (int i = 0; i < 503; ++i)
        objects.push_back(event_text("UID:e" + std::to_string(i) + "\r\n"));
    objects[10] = event_text("SUMMARY:no uid\r\n");
    auto parsed = parse_objects(objects);
    EXPECT_EQ(parsed.events.size(), 499u);
    EXPECT_EQ(parsed.skipped, 4u);
    EXPECT_EQ(parsed.events.front().uid, "e0");
    EXPECT_EQ(parsed.events.back().uid, "e499");

    // The objects past the limit are never looked at: a huge one costs nothing.
    objects[501] = std::string(MAX_OBJECT_BYTES * 2, 'x');
    // Replacing an object past the looked-at range with twice the byte limit leaves the count
    // unchanged, so it is counted without being parsed.
    EXPECT_EQ(parse_objects(objects).skipped, 4u);
}

} // namespace
} // namespace quendry::localdata::eds::ical
