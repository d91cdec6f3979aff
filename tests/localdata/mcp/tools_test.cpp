/*
 * Tests for the local-data MCP tools, driven end to end as JSON-RPC tools/call requests through
 * mcp_handle_message against fixture copies written into an isolated environment. McpToolsTest
 * builds each request, hands it to the handler with a chosen clock, and unpacks the reply into an
 * Answer holding the text items, the isError flag or a JSON-RPC error. A test first writes a copy
 * with standard_copy or write_fixture_copy and then calls tools; the copy on disk is the only
 * state that carries over, since every call builds a fresh McpContext from the environment.
 * Lower-level tests check lower_case, filter_messages, the RFC 3339 parser, scan_rows through a
 * recording sink, and row indexes, each compared with what a whole-document parse gives.
 */
#include "core/rfc3339.hpp"
#include "localdata/export/copy/file_read.hpp"
#include "localdata/mcp/server.hpp"
#include "localdata/mcp/tools/datasets.hpp"
#include "localdata/mcp/tools/row_index.hpp"
#include "localdata/mcp/tools/row_scan.hpp"
#include "localdata/mcp/tools/search.hpp"

#include "copy_fixture.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace quendry;
using namespace quendry::localdata::mcp;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One tool reply reduced to what the tests compare: each content item's text in order plus the
// tool's isError flag, or only the JSON-RPC error object, in which case texts stays empty.
struct Answer {
    std::vector<std::string> texts;
    bool is_error = false;
    Json error; // a JSON-RPC error, when there was one

    // The JSON body is the last text item because a staleness note, when present, comes first;
    // callers use it only on replies that carry text.
    Json body() const { return Json::parse(texts.back()); }
};

// Converts a stamp to UtcTime at the system clock's resolution; the parsed optional is
// dereferenced unchecked, so only valid RFC 3339 strings may be passed.
UtcTime at(const char* rfc3339)
{
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(*core::parse_rfc3339(rfc3339));
}

// Default clock for call(); ListDatasets relies on this one-day gap to expect ageHours 24 and no
// staleness.
const UtcTime FRESH = at("2026-08-02T10:00:00Z"); // one day after the fixture's sync

// Builds {key:[...]} with count rows numbered from 0; i % 20 cycles the stamp's day through 10 to
// 29, so i = 25 gets "2026-07-15", and stamp_key lets a test file the stamp under another member.
std::string rows_file(const std::string& key, int count, const std::string& stamp_key = "ts")
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"i", i}, {stamp_key, "2026-07-" + std::to_string(10 + i % 20)}});
    return Json {{key, rows}}.dump();
}

// The isolated environment is what local_dirs_from_env reads, so each test sees only the copy it
// wrote itself.
class McpToolsTest : public test::IsolatedTest {
protected:
    // Sends one tools/call with id 1; now is passed through so staleness can be tested at fixed
    // instants instead of the wall clock.
    Answer call(const std::string& tool, Json arguments = Json::object(), UtcTime now = FRESH)
    {
        McpContext context {.dirs = localdata::export_::copy::local_dirs_from_env()};
        Json request = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
            {"params", {{"name", tool}, {"arguments", arguments}}}};
        // The request goes in as one serialized line and the reply comes back as one line, the way
        // the server exchanges messages.
        auto line = mcp_handle_message(context, request.dump(), now);
        // EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(line);
        auto reply = Json::parse(*line);
        Answer answer;
        // Argument errors arrive as a JSON-RPC error instead of a result, so the Answer keeps only
        // the error and no texts.
        if (reply.contains("error")) {
            answer.error = reply["error"];
            return answer;
        }
        // Items are kept in order; tests index them knowing a staleness note precedes the body.
        for (auto& item : reply["result"]["content"])
            answer.texts.push_back(item["text"]);
        answer.is_error = reply["result"]["isError"];
        return answer;
    }

    // Fills in six datasets only when the spec names none, so a test can change other settings
    // such as mcp_enabled and still get them: 250 sleep rows for paging, messages with mixed case,
    // accents, a numeric content and a stampless row, a second messages file, a look-alike name, a
    // file with two arrays, and one whose top level is an array.
    test::FixtureCopy standard_copy(test::CopySpec spec = {})
    {
        if (spec.datasets.empty()) {
            spec.datasets = {
                {"sleep", "sleep.json", rows_file("nights", 250)},
                {"messages", "messages.json",
                    R"({"messages":[{"role":"user","content":"I slept BADLY","ts":"2026-07-03T08:00:00Z"},)"
                    R"({"role":"assistant","content":"Sorry you slept badly","ts":"2026-07-03T08:00:01Z"},)"
                    R"({"content":"badly, no time"},{"content":42,"ts":"2026-07-09"},)"
                    R"({"content":"Été badly","ts":"2026-07-03"}]})"},
                {"messages.2025", "messages.2025.json",
                    R"({"rows":[{"content":"badly again","ts":"2026-07-03T08:00:01Z"}]})"},
                {"messages_old", "messages_old.json", R"({"rows":[{"content":"badly old","ts":"2027"}]})"},
                {"mixed", "mixed.json", R"({"meta":[1,2,3,4],"items":[{"a":1},{"b":2}]})"},
                {"flat", "flat.json", R"([{"a":1}])"},
            };
        }
        // The returned fixture gives the generation name and gen_dir that later tests compare
        // against or edit.
        return test::write_fixture_copy(spec);
    }
};

} // namespace

// Checks the order of refusals: no copy at all, then a copy with the MCP server turned off, and
// argument validation ahead of both.
TEST_F(McpToolsTest, RefusalsWhenTheCopyCannotBeRead)
{
    // Nothing has been written yet in the isolated environment, so this call finds no copy.
    auto missing = call("list_datasets");
    EXPECT_TRUE(missing.is_error);
    EXPECT_EQ(missing.texts,
        std::vector<std::string> {"Not synced yet \u2014 open Quendry Settings, Local data and "
                                  "agents, and turn on \"Keep a local copy of my data\"."});
    // The standard datasets are present, but with mcp_enabled false every tool tried still refuses
    // with the same text.
    standard_copy({.mcp_enabled = false});
    for (auto* tool : {"list_datasets", "get_profile"}) {
        auto off = call(tool);
        EXPECT_TRUE(off.is_error);
        EXPECT_EQ(off.texts.at(0),
            "Not enabled \u2014 open Quendry Settings, Local data and agents, and turn on \"MCP server\".");
    }
    // Argument errors come before the copy is looked at.
    EXPECT_EQ(call("read_dataset", {{"limit", 2.5}, {"name", "x"}}).error["message"], "'limit' must be a whole number");
}

// The list is ordered by name, and every entry reports age and staleness from the manifest's sync
// time and the call's clock.
TEST_F(McpToolsTest, ListDatasets)
{
    auto copy = standard_copy();
    auto answer = call("list_datasets");
    ASSERT_FALSE(answer.is_error) << answer.texts.at(0);
    ASSERT_EQ(answer.texts.size(), 1u);
    auto body = answer.body();
    // The namespace reported is the generation folder the fixture wrote.
    EXPECT_EQ(body["namespace"], copy.generation);
    EXPECT_EQ(body["appVersion"], "1.9.26");
    EXPECT_EQ(body["hasProfile"], true);
    std::vector<std::string> names;
    for (auto& d : body["datasets"])
        names.push_back(d["name"]);
    EXPECT_EQ(
        names, (std::vector<std::string> {"flat", "messages", "messages.2025", "messages_old", "mixed", "sleep"}));
    // Index 0 is flat because the names come back sorted.
    auto& flat = body["datasets"][0];
    // The listing reports no row count, so listing does not have to read the data files.
    EXPECT_FALSE(flat.contains("rows"));
    EXPECT_EQ(flat["ageHours"], 24);
    EXPECT_EQ(flat["stale"], false);
    EXPECT_EQ(flat["file"], "flat.json");
    // Compact and sorted, as the agent reads it.
    EXPECT_EQ(answer.texts[0].substr(0, 32), R"({"appVersion":"1.9.26","datasets)");
}

// Staleness boundaries: exactly 48 hours is still fresh and one second more is stale; +02:00 moves
// the sync to 22:00Z the day before, giving 242 hours and about 10 days; a clock before the sync
// gives -96 hours and no note; a date-only or unreadable sync time gives no ageHours and counts as
// fresh.
TEST_F(McpToolsTest, StalenessNote)
{
    // A missing note means the reply holds only the body; a missing age_hours means the entry must
    // lack the ageHours member.
    struct Case {
        const char* synced;
        const char* now;
        std::optional<std::string> note;
        std::optional<int> age_hours;
        bool stale;
    };
    // The note quotes the sync time exactly as the manifest wrote it, offset included, and gives
    // the age in whole days.
    const auto note = [](const char* synced, const char* days) {
        return std::string("Note: this local copy was last synced ") + synced + " (about " + days
            + " ago) and may be out of date. Open Quendry and refresh the local copy.";
    };
    const Case cases[] = {
        {"2026-08-01T00:00:00Z", "2026-08-03T00:00:00Z", std::nullopt, 48, false},
        {"2026-08-01T00:00:00Z", "2026-08-03T00:00:01Z", note("2026-08-01T00:00:00Z", "2 days"), 48, true},
        {"2026-08-01T00:00:00+02:00", "2026-08-11T00:00:00Z", note("2026-08-01T00:00:00+02:00", "10 days"), 242, true},
        {"2026-08-01T00:00:00Z", "2026-08-02T23:00:00Z", std::nullopt, 47, false},
        {"2026-08-01T00:00:00Z", "2026-08-03T01:00:00Z", note("2026-08-01T00:00:00Z", "2 days"), 49, true},
        {"2026-08-05T00:00:00Z", "2026-08-01T00:00:00Z", std::nullopt, -96, false},
        // Further apart than a nanosecond count holds.
        {"1700-08-01T00:00:00Z", "2026-08-01T00:00:00Z", note("1700-08-01T00:00:00Z", "119069 days"), 2857656, true},
        {"2026-08-01", "2027-01-01T00:00:00Z", std::nullopt, std::nullopt, false},
        {"yesterday", "2027-01-01T00:00:00Z", std::nullopt, std::nullopt, false},
    };
    // Each case rewrites the copy with a single empty dataset, so datasets[0] is always that
    // entry.
    for (auto& c : cases) {
        test::write_fixture_copy({.datasets = {{"a", "a.json", "{}"}}, .synced_at = c.synced});
        auto answer = call("list_datasets", Json::object(), at(c.now));
        ASSERT_FALSE(answer.is_error);
        // With a note the reply has two texts, note first and body last.
        ASSERT_EQ(answer.texts.size(), c.note ? 2u : 1u) << c.synced << " " << c.now;
        if (c.note) {
            EXPECT_EQ(answer.texts[0], *c.note);
        }
        auto entry = answer.body()["datasets"][0];
        EXPECT_EQ(entry.contains("ageHours"), c.age_hours.has_value());
        if (c.age_hours) {
            EXPECT_EQ(entry["ageHours"], *c.age_hours);
        }
        EXPECT_EQ(entry["stale"], c.stale);
    }
    // 3.5 days round to 4.
    test::write_fixture_copy({.datasets = {}, .profile = std::nullopt, .synced_at = "2026-08-01T00:00:00Z"});
    // The note is added even in front of a refusal, so this error answer carries two texts.
    auto refused = call("get_profile", Json::object(), at("2026-08-04T12:00:00Z"));
    EXPECT_TRUE(refused.is_error);
    ASSERT_EQ(refused.texts.size(), 2u);
    EXPECT_EQ(refused.texts[0], note("2026-08-01T00:00:00Z", "4 days"));
    EXPECT_EQ(
        refused.texts[1], "This local copy holds no profile. Open Quendry and refresh the local copy to fetch one.");
}

// Paging rules traced on 250 rows: limit defaults to 100, is clamped to 1..1000 so 0 and -3 become
// 1 and 5000 becomes 1000, 2.0 counts as whole, null acts as absent; a negative offset becomes 0;
// nextOffset is offset plus returned and appears only while rows remain, so 200 plus 50 reaching
// 250 omits it.
TEST_F(McpToolsTest, ReadDatasetPagesAndRefusals)
{
    standard_copy();
    struct Case {
        Json args;
        int returned;
        std::optional<int> next;
        int limit;
        int offset;
    };
    const Case cases[] = {
        {{{"name", "sleep"}}, 100, 100, 100, 0},
        {{{"name", "sleep"}, {"offset", 200}, {"limit", 100}}, 50, std::nullopt, 100, 200},
        {{{"name", "sleep"}, {"offset", 300}}, 0, std::nullopt, 100, 300},
        {{{"name", "sleep"}, {"limit", 0}}, 1, 1, 1, 0},
        {{{"name", "sleep"}, {"limit", 5000}}, 250, std::nullopt, 1000, 0},
        {{{"name", "sleep"}, {"limit", -3}}, 1, 1, 1, 0},
        {{{"name", "sleep"}, {"limit", 2.0}}, 2, 2, 2, 0},
        {{{"name", "sleep"}, {"limit", nullptr}}, 100, 100, 100, 0},
        {{{"name", "sleep"}, {"offset", -10}, {"limit", 10}}, 10, 10, 10, 0},
        {{{"name", "sleep"}, {"offset", 9223372036854775807LL}}, 0, std::nullopt, 100, 0},
    };
    for (auto& c : cases) {
        auto answer = call("read_dataset", c.args);
        ASSERT_FALSE(answer.is_error) << c.args.dump() << answer.texts.at(0);
        auto body = answer.body();
        EXPECT_EQ(body["returned"], c.returned) << c.args.dump();
        EXPECT_EQ(body["rows"].size(), static_cast<std::size_t>(c.returned));
        EXPECT_EQ(body.contains("nextOffset"), c.next.has_value()) << c.args.dump();
        if (c.next) {
            EXPECT_EQ(body["nextOffset"], *c.next);
        }
        EXPECT_EQ(body["limit"], c.limit);
        // Offset is checked only when nonzero, so the huge-offset case just requires no rows and
        // no next page.
        if (c.offset) {
            EXPECT_EQ(body["offset"], c.offset);
        }
        EXPECT_EQ(body["total"], 250);
        EXPECT_EQ(body["key"], "nights");
    }
    // Rows come back in file order: offset 200 yields the row whose i is 200.
    auto late = call("read_dataset", {{"name", "sleep"}, {"offset", 200}, {"limit", 1}}).body();
    EXPECT_EQ(late["rows"][0]["i"], 200);

    // Names match case-sensitively, and the refusal lists every dataset name in sorted order.
    auto missing = call("read_dataset", {{"name", "Sleep"}});
    EXPECT_TRUE(missing.is_error);
    EXPECT_EQ(missing.texts.at(0),
        "No dataset named 'Sleep' in this local copy. Available: flat, messages, "
        "messages.2025, messages_old, mixed, sleep.");
    // A file whose top level is itself an array is refused by read_dataset.
    auto flat = call("read_dataset", {{"name", "flat"}});
    EXPECT_TRUE(flat.is_error);
    EXPECT_EQ(flat.texts.at(0), "'flat' holds no array of rows.");
    // Of the two arrays in mixed, the numeric meta is passed over and items is returned.
    auto mixed = call("read_dataset", {{"name", "mixed"}}).body();
    EXPECT_EQ(mixed["key"], "items");
    EXPECT_EQ(mixed["rows"], Json::parse(R"([{"a":1},{"b":2}])"));
}

// Rows with no usable stamp never pass since; a numeric ts falls back to date, and day is read
// too; total counts every row while matched counts those passing, 4 of 8 here.
TEST_F(McpToolsTest, ReadDatasetSince)
{
    test::write_fixture_copy(
        {.datasets = {{"events", "events.json",
             R"({"events":[{"ts":"2026-07-31T23:59:59Z"},{"ts":"2026-08-01T00:10:00Z"},{"ts":"2026-09"},)"
             R"({"ts":5,"date":"2026-08-02"},{"ts":5},{"day":"2026-08-01"},{"ts":""},"loose"]})"}}});
    auto body = call("read_dataset", {{"name", "events"}, {"since", "2026-08-01"}}).body();
    EXPECT_EQ(body["total"], 8);
    EXPECT_EQ(body["matched"], 4);
    EXPECT_EQ(body["rows"],
        Json::parse(
            R"([{"ts":"2026-08-01T00:10:00Z"},{"ts":"2026-09"},{"ts":5,"date":"2026-08-02"},{"day":"2026-08-01"}])"));
    // A stamp and a since value are compared only as far as the shorter one goes, so "2026-08-01"
    // passes "2026-08-01T18:00".
    auto day = call("read_dataset", {{"name", "events"}, {"since", "2026-08-01T18:00"}}).body();
    EXPECT_EQ(day["matched"], 3); // a day-only stamp of the same day passes, 00:10 that day does not
    // "2026" lets through every row stamped in 2026 or later, including the July 31 one, giving 5.
    EXPECT_EQ(call("read_dataset", {{"name", "events"}, {"since", "2026"}}).body()["matched"], 5);
    // A null since applies no filter, so even the stampless and non-object rows count.
    EXPECT_EQ(call("read_dataset", {{"name", "events"}, {"since", nullptr}}).body()["matched"], 8);
    EXPECT_TRUE(at_or_after("2026-08-01", "2026-08-01T18:00"));
    EXPECT_FALSE(at_or_after("2026-07-31", "2026-08"));
}

// The profile comes back as compact JSON with sorted keys, and files that a manifest names outside
// the generation folder, by path or by symlink, are refused.
TEST_F(McpToolsTest, GetProfileAndEscapingFiles)
{
    auto copy = standard_copy();
    auto profile = call("get_profile");
    ASSERT_FALSE(profile.is_error);
    // Keys come out sorted, handle before name, as in the tools' compact form.
    EXPECT_EQ(profile.texts, std::vector<std::string> {R"({"handle":"robin","name":"Robin"})"});

    // A manifest entry naming a file outside the generation folder is refused.
    auto manifest = Json::parse(test::read_file(copy.gen_dir / "manifest.json"));
    // The entry's file climbs out of the generation folder; the refusal text shows it is rejected
    // as not being a plain filename.
    manifest["datasets"].push_back(
        {{"name", "escape"}, {"file", "../../../secret.json"}, {"bytes", 1}, {"syncedAt", "2026-08-01T10:00:00Z"}});
    // The manifest is rewritten in place so the next call reads the extra entry.
    test::write_private(copy.gen_dir / "manifest.json", manifest.dump());
    auto escape = call("read_dataset", {{"name", "escape"}});
    EXPECT_TRUE(escape.is_error);
    EXPECT_EQ(
        escape.texts.at(0), "The local copy could not be read: refusing a manifest entry that is not a plain filename");

    // profile.json becomes a symlink to a file in the environment root, outside the copy, which
    // must be refused once resolved.
    fs::remove(copy.gen_dir / "profile.json");
    fs::create_symlink(env.root() / "elsewhere.json", copy.gen_dir / "profile.json");
    test::write_private(env.root() / "elsewhere.json", "{}");
    EXPECT_EQ(call("get_profile").texts.at(0),
        "The local copy could not be read: refusing 'profile.json', which resolves outside the local copy");
}

TEST_F(McpToolsTest, DeeplyNestedFilesAreWrittenOut)
{
    // Far deeper than the call stack could follow one level per frame.
    constexpr std::size_t DEEP = 200'000;
    // Opens DEEP levels of object-then-array and closes every one, so the text is balanced and
    // valid JSON.
    std::string deep;
    for (std::size_t i = 0; i < DEEP; ++i)
        deep += R"({"k":[)";
    deep += "1";
    for (std::size_t i = 0; i < DEEP; ++i)
        deep += "]}";
    // The same nesting sits in a dataset row, in a message and in the profile, covering each tool
    // that writes rows or documents back out.
    test::write_fixture_copy({
        .datasets = {{"deep", "deep.json", R"({"rows":[{"a":1},)" + deep + "]}"},
            {"messages", "messages.json", R"({"messages":[{"content":"deep down","x":)" + deep + "}]}"}},
        .profile = R"({"name":"Robin","more":)" + deep + "}",
    });
    struct Case {
        const char* tool;
        Json arguments;
        std::string holds;
    };
    // The profile's expected text has more before name, so the deep value must also come back
    // re-serialized with sorted keys.
    const Case cases[] = {
        {"read_dataset", {{"name", "deep"}}, R"("rows":[{"a":1},)" + deep + "]"},
        {"search_messages", {{"query", "DEEP"}}, R"([{"content":"deep down","x":)" + deep + "}]"},
        {"get_profile", Json::object(), R"({"more":)" + deep + R"(,"name":"Robin"})"},
    };
    for (const auto& c : cases) {
        auto answer = call(c.tool, c.arguments);
        ASSERT_FALSE(answer.is_error) << c.tool;
        ASSERT_FALSE(answer.texts.empty()) << c.tool;
        EXPECT_NE(answer.texts.back().find(c.holds), std::string::npos) << c.tool;
    }
}

// Matching ignores case; five of the messages contain the query across both messages datasets.
TEST_F(McpToolsTest, SearchMessages)
{
    standard_copy();
    auto answer = call("search_messages", {{"query", "BadLy"}});
    ASSERT_FALSE(answer.is_error) << answer.texts.at(0);
    auto body = answer.body();
    EXPECT_EQ(body["query"], "BadLy");
    EXPECT_EQ(body["matched"], 5);
    std::vector<std::string> contents;
    for (auto& m : body["messages"])
        contents.push_back(m["content"]);
    // Newest first; equal stamps keep dataset then file order; no stamp last;
    // messages_old is not a messages dataset; a numeric content never matches.
    EXPECT_EQ(contents,
        (std::vector<std::string> {
            "Sorry you slept badly", "badly again", "I slept BADLY", "Été badly", "badly, no time"}));

    // limit trims returned but matched still counts every hit.
    auto limited = call("search_messages", {{"query", "badly"}, {"limit", 2}}).body();
    EXPECT_EQ(limited["matched"], 5);
    EXPECT_EQ(limited["returned"], 2);
    // An upper-case accented query finds "Été badly" only through Unicode lower-casing.
    EXPECT_EQ(call("search_messages", {{"query", "ÉTÉ"}}).body()["matched"], 1);
    // The numeric content 42 is not text, so the query "42" finds nothing.
    EXPECT_EQ(call("search_messages", {{"query", "42"}}).body()["matched"], 0);
    auto none = call("search_messages", {{"query", "nowhere"}}).body();
    // An empty result still carries every member, in compact sorted form.
    EXPECT_EQ(none.dump(), R"({"matched":0,"messages":[],"query":"nowhere","returned":0})");
    // A limit of 999 is accepted without a JSON-RPC error.
    EXPECT_EQ(call("search_messages", {{"query", "x"}, {"limit", 999}}).error, Json());

    // A copy holding only a sleep dataset has no messages dataset, so the search is refused.
    test::write_fixture_copy({.datasets = {{"sleep", "sleep.json", "{}"}}});
    auto refused = call("search_messages", {{"query", "x"}});
    EXPECT_TRUE(refused.is_error);
    EXPECT_EQ(refused.texts.at(0),
        "This local copy holds no messages dataset. Open Quendry and refresh the local copy, then try again.");
}

// Full Unicode lower-casing: a closing capital sigma becomes final ς, titlecase ǅ becomes ǆ, and
// an embedded zero byte survives; İ lowers to i plus U+0307, so "istanbul" matches only ISTANBUL.
TEST(McpUnicode, FullLowerCaseMapping)
{
    EXPECT_EQ(lower_case("ÀÉÎ ΣΑΣ ǅ"), "àéî σας ǆ");
    EXPECT_EQ(lower_case(std::string("A\0B", 3)), std::string("a\0b", 3));
    std::vector<Json> rows = {Json {{"content", "İstanbul"}}, Json {{"content", "ISTANBUL"}}};
    std::vector<const Json*> ptrs = {&rows[0], &rows[1]};
    EXPECT_EQ(filter_messages(ptrs, lower_case("istanbul")).size(), 1u);

    // The shortcut for ASCII queries agrees with lowering the whole content.
    const char* contents[] = {"\u212Aelvin", "İstanbul", "İ", "Ünïcode ÀB", "plain ABC", "ǅemal", "ΣΑΣ", "café"};
    const char* queries[] = {"kelvin", "K", "i", "i\u0307", "ab", "abc", "c", "ǆ", "σας", "É", "é", "Ü"};
    for (auto* content : contents) {
        Json row {{"content", content}};
        for (auto* query : queries) {
            auto lowered = lower_case(query);
            bool expected = lower_case(content).find(lowered) != std::string::npos;
            EXPECT_EQ(filter_messages({&row}, lowered).size(), expected ? 1u : 0u) << content << " / " << query;
        }
    }
}

// Accepts lower-case t and z, a space separator, nine fractional digits and a leap day; rejects a
// missing time or offset, impossible dates, hour 24, offsets without a colon, an empty fraction,
// one-digit months and trailing text; equal instants in different offsets compare equal.
TEST(McpTime, Rfc3339)
{
    for (const char* ok : {"2026-08-01T00:00:00Z", "2026-08-01t00:00:00z", "2026-08-01 00:00:00+05:30",
             "2024-02-29T23:59:59.123456789-01:00"}) {
        EXPECT_TRUE(core::parse_rfc3339(ok)) << ok;
    }
    for (const char* bad : {"2026-08-01", "2026-08-01T00:00:00", "2026-02-30T00:00:00Z", "2026-08-01T24:00:00Z",
             "2026-08-01T00:00:00+0500", "2026-08-01T00:00:00.Z", "2026-8-01T00:00:00Z", "2026-08-01T00:00:00Zx"}) {
        EXPECT_FALSE(core::parse_rfc3339(bad)) << bad;
    }
    EXPECT_EQ(*core::parse_rfc3339("2026-08-01T02:00:00+02:00"), *core::parse_rfc3339("2026-08-01T00:00:00Z"));
}

namespace {

// What the pass handed over, decoded, for comparing with the full parser.
struct SeenRow {
    // The row parsed back from the bytes the scanner gave, so byte spans and parsed values can be
    // compared.
    Json value;
    // Set only when the row is an object whose content is a string.
    std::optional<std::string> content;
    // Whatever row_timestamp picks, so ts, date or day fallbacks are compared too.
    std::optional<std::string> timestamp;
    bool operator==(const SeenRow&) const = default;
};

// Keeps every row the scanner hands it, decoding the content and timestamp spans, so scanned
// output compares with reference_rows field by field.
class RecordingSink final : public RowSink {
public:
    void row(const ScannedRow& row) override
    {
        rows.push_back(
            {Json::parse(row.bytes), row.has_content ? std::optional(decoded_text(row.content)) : std::nullopt,
                row.has_timestamp ? std::optional(decoded_text(row.timestamp)) : std::nullopt});
    }
    std::vector<SeenRow> rows;
};

// What the full parser says the scanner should report for each row of the chosen array.
std::vector<SeenRow> reference_rows(const Json& rows)
{
    std::vector<SeenRow> out;
    for (auto& r : rows) {
        SeenRow seen {r, std::nullopt, std::nullopt};
        if (r.is_object() && r.contains("content") && r["content"].is_string()) seen.content = r["content"];
        if (auto ts = row_timestamp(r)) seen.timestamp = std::string(*ts);
        out.push_back(std::move(seen));
    }
    return out;
}

// A document whose rows are depth nested arrays and an object holding depth nested arrays around
// {}; nested(600) has 600 brackets on each side of each part.
std::string nested(int depth)
{
    return R"({"m":[)" + std::string(depth, '[') + std::string(depth, ']') + R"(,{"deep":)" + std::string(depth, '[')
        + "{}" + std::string(depth, ']') + "}]}";
}

} // namespace

// Every document is scanned with each pairing of the step given to MemorySource and the block size
// given to scan_rows, so tokens, escapes and UTF-8 sequences are cut at every kind of boundary;
// results must match Json::parse and dataset_rows.
TEST(McpRowScan, AgreesWithTheFullParserWhereverTheBlocksEnd)
{
    const std::string docs[] = {
        R"({"messages":[{"content":"a","ts":"1"},{"content":"b"}]})",
        R"( {"b":[1,2,3],"a":[{"x":1}],"c":[]} )",
        R"({"b":[{"x":1},{"x":2}],"a":[{"x":3},{"x":4}]})",
        R"({"m":[{"content":"x","content":5},{"content":5,"content":"y"},{"ts":"","date":"d","ts":"t"}]})",
        R"({"m":[{"content":"caf\u00e9 \"q\" \n","ts":"2026\/07"}],"m":[{"content":"last wins"}]})",
        R"({"m":[{"content":"é","day":"2026","nested":{"content":"no","ts":"no"},"arr":[{"a":[true,false,null,-0.5,10]}]}]})",
        R"({"m":[["x"],"y",{"content":"z"}]})",
        R"({"m":[]})",
        R"({"m":{"not":"array"}})",
        R"({})",
        R"([{"content":"top-level array"}])",
        R"( [] )",
        R"([[1],{"a":[]},"x",null])",
        R"([1,2,])",
        R"([1 2])",
        R"([)",
        R"("text")",
        "42",
        "null",
        "nul",
        R"({"m":[{"content":"x"}]} trailing)",
        R"({"m":[{"content":"x"},]})",
        R"({"m":[{"content":"bad \x"}]})",
        "{\"m\":[{\"content\":\"ctl \x01\"}]}",
        "{\"m\":[{\"content\":\"bad utf8 \xC0\xAF\"}]}",
        "{\"m\":[{\"content\":\"surrogate \xED\xA0\x80\"}]}",
        "{\"m\":[{\"content\":\"four bytes \xF0\x9F\x98\x80 \xF4\x90\x80\x80\"}]}",
        R"({"m":[{"content":"pair \ud83d\ude00"}]})",
        R"({"m":[{"content":"lone \ud83d"}]})",
        R"({"m":[{"content":"lone low \ude00"}]})",
        R"({"m":[{"content":"high then letter \ud83d\u0041"}]})",
        R"({"m":[{"n":1e400}]})",
        R"({"m":[{"n":-1e-400,"content":"underflow is zero"}]})",
        R"({"m":[{"n":1E2,"content":"x"},{"n":2.5e+3},{"n":-0.0e-0}]})",
        R"({"m":[{"n":1e}]})",
        R"({"m":[{"n":01}]})",
        R"({"m":[{"n":1.}]})",
        R"({"m":[{"n":-}]})",
        R"({"m":[{"n":)" + std::string(305, '9') + "}]}",
        R"({"m":[{"n":)" + std::string(320, '9') + "}]}",
        R"({"m":[{"con\u0074ent":"escaped key","\u0074s":"2026"}]})",
        R"({"\u006d":[{"content":"escaped top key"}],"m":[]})",
        "\xEF\xBB\xBF{\"m\":[]}",
        " \xEF\xBB\xBF{\"m\":[]}",
        "\xEF\xBB{\"m\":[]}",
        R"({"m":[{"content":"x"}])",
        R"({"m":[{"content":"x"}]})"
        "\n\t\r ",
        std::string(R"({"m":[{"content":"x"}]})") + '\0' + "ignored after a zero byte",
        std::string(R"({"m":)") + '\0' + "[1]}",
        R"({"m":[tru]})",
        R"({"m":[true,false,null,nul]})",
        R"({"m" [1]})",
        R"({"m":[1] "n":[2]})",
        "",
        "   ",
        // A repeated key takes the winner away from the array kept so far,
        // and the winner has to be read again.
        R"({"a":[{"x":1},{"x":2},{"x":3}],"b":[{"y":1}],"a":5})",
        R"({"a":[{"x":1},{"x":2}],"b":[{"y":1}],"a":[{"z":1}]})",
        R"({"a":[{"x":1},{"x":2}],"c":[{"y":1},{"y":2}],"a":[1,2,3]})",
        R"({"z":[{"q":1}],"z":[{"q":2},{"q":3}],"z":[{"q":4}]})",
        nested(600),
        nested(3000),
    };
    // SIZE_MAX hands the document over in one piece; the small steps split it near every byte.
    const std::size_t steps[] = {1, 2, 3, 5, 7, 13, SIZE_MAX};
    const std::size_t blocks[] = {1, 4, 17, 64, SCAN_BLOCK};
    for (auto& doc : docs) {
        auto full = Json::parse(doc, nullptr, false);
        // A discarded parse marks invalid JSON; dataset_rows gives nothing for valid JSON that has
        // no array of rows.
        auto rows = full.is_discarded() ? std::nullopt : dataset_rows(full);
        auto expected = rows ? reference_rows(*rows->rows) : std::vector<SeenRow> {};
        for (auto step : steps) {
            for (auto block : blocks) {
                MemorySource source(doc, step);
                auto scanned = scan_rows(source, [] { return std::make_unique<RecordingSink>(); }, block);
                auto where = doc.substr(0, 80) + " step " + std::to_string(step) + " block " + std::to_string(block);
                // Invalid JSON must be reported as NotJson whatever the cut points.
                if (full.is_discarded()) {
                    ASSERT_FALSE(scanned) << "accepted invalid JSON: " << where;
                    EXPECT_EQ(scanned.error().kind, ScanErrorKind::NotJson) << where;
                    continue;
                }
                ASSERT_TRUE(scanned) << "refused valid JSON: " << where;
                // A scan can succeed with no chosen array, matching a valid document without rows.
                ASSERT_EQ(scanned->has_value(), rows.has_value()) << where;
                if (!rows) continue;
                auto& chosen = **scanned;
                EXPECT_EQ(chosen.key, rows->key) << where;
                EXPECT_EQ(chosen.total, rows->rows->size()) << where;
                // The factory only makes RecordingSink, so the cast is exact; the chosen array's
                // sink must have seen exactly the reference rows.
                EXPECT_EQ(static_cast<RecordingSink&>(*chosen.sink).rows, expected) << where;
            }
        }
    }
}

// A source that fails partway must give ReadFailed carrying errno, even though the bytes it gave
// are an unfinished document that would otherwise read as bad JSON.
TEST(McpRowScan, ReadFailureIsNotMistakenForBadJson)
{
    class FailingSource final : public ByteSource {
    public:
        // The first call copies at most room bytes of the head; every later call sets errno to EIO
        // and returns -1.
        std::ptrdiff_t read(char* into, std::size_t room) override
        {
            if (given_) {
                errno = EIO;
                return -1;
            }
            given_ = true;
            std::string_view head = R"({"m":[{"content":"x"},)";
            auto n = std::min(room, head.size());
            std::memcpy(into, head.data(), n);
            return static_cast<std::ptrdiff_t>(n);
        }
        bool seek(std::uint64_t) override { return true; }

    private:
        bool given_ = false;
    } source;
    auto scanned = scan_rows(source, [] { return std::make_unique<RecordingSink>(); });
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().kind, ScanErrorKind::ReadFailed);
    EXPECT_EQ(scanned.error().err, EIO);
}

// Both files hold identical rows; the exponent before them in the second file should send it down
// the other road, and both must count the three matches each.
TEST_F(McpToolsTest, SearchGivesTheSameAnswerOnBothRoads)
{
    // The same rows, the second file with an exponent and escapes in it.
    const std::string rows
        = R"([{"content":"Tea \u00e9T\u00c9","ts":"2026-07-02"},{"content":"été","ts":"2026-07-01"},)"
          R"({"content":"no"},{"content":"ÉTÉ late","date":"2026-07-03","ts":7}])";
    test::write_fixture_copy({.datasets = {{"messages", "messages.json", R"({"rows":)" + rows + "}"},
                                  {"messages.b", "messages.b.json", R"({"n":1e2,"rows":)" + rows + "}"}}});
    // Six matches ordered by stamp: the row whose ts is the number 7 falls back to its date,
    // 07-03, and comes first, then 07-02 and 07-01, each twice.
    auto body = call("search_messages", {{"query", "ÉTÉ"}}).body();
    EXPECT_EQ(body["matched"], 6);
    auto expected = Json::parse(rows);
    EXPECT_EQ(
        body["messages"], Json::array({expected[3], expected[3], expected[0], expected[0], expected[1], expected[1]}));

    // The second file is overwritten with broken JSON; the error names that file, so a damaged
    // messages file fails the whole search.
    test::write_private(fs::path(localdata::export_::copy::local_dirs_from_env().copy_root) / test::FIXTURE_GENERATION
            / "messages.b.json",
        R"({"rows":[}")");
    EXPECT_EQ(call("search_messages", {{"query", "x"}}).texts.at(0),
        "The local copy could not be read: messages.b.json is not readable JSON");
}

// Two files with the same rows, the second led by an exponent; every read_dataset answer must be
// identical once name and file are removed.
TEST_F(McpToolsTest, ReadDatasetGivesTheSameAnswerOnBothRoads)
{
    const std::string rows
        = R"("b":[1,2],"rows":[{"ts":"2026-08-0\u0032","v":1},{"day":"2026-07-30","v":{"z":1,"a":[]}},)"
          R"({"ts":5,"date":"2026-08-05"},"loose",{"ts":"2026-08-01T00:00:00Z","ts":"2026-07-01"}])";
    test::write_fixture_copy(
        {.datasets = {{"quick", "quick.json", "{" + rows + "}"}, {"full", "full.json", R"({"n":1e2,)" + rows + "}"}}});
    // Covers a plain limit, an offset, a since filter and a since filter with a limit.
    for (Json args : {Json {{"limit", 2}}, Json {{"offset", 1}, {"limit", 3}}, Json {{"since", "2026-08"}},
             Json {{"since", "2026-07-31"}, {"limit", 1}}}) {
        args["name"] = "quick";
        auto quick_text = call("read_dataset", args).texts.back();
        // Rows are written straight from their bytes: out of order, escaped
        // and repeated members still come out in the tools' compact form.
        EXPECT_EQ(quick_text, compact(Json::parse(quick_text))) << args.dump();
        auto quick = Json::parse(quick_text);
        args["name"] = "full";
        auto full = call("read_dataset", args).body();
        // name and file differ by dataset by design, so they are removed before comparing.
        for (auto* member : {"name", "file"}) {
            quick.erase(member);
            full.erase(member);
        }
        EXPECT_EQ(quick, full) << args.dump();
        EXPECT_EQ(quick["key"], "rows");
    }
    // Only the escaped "2026-08-02" and the date fallback pass; the repeated ts resolves to
    // "2026-07-01".
    auto since = call("read_dataset", {{"name", "quick"}, {"since", "2026-08"}}).body();
    EXPECT_EQ(since["matched"], 2); // the escaped "2026-08-02" and the "date" of a row whose "ts" is a number
}

namespace {

// A file of many blocks: stamps repeat (ties), some rows have none, some
// contents are escaped, numbers or missing.
std::string many_messages(int count, int seed)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        Json row = {{"i", i}, {"seed", seed}};
        // An 11-row cycle: numeric content, no content, an escaped quote and newline around
        // needle, otherwise plain words or "Été NEEDLE" every third row.
        switch (i % 11) {
        case 0:
            row["content"] = 7;
            break;
        case 1:
            break;
        case 2:
            row["content"] = "Quote \"needle\"\nline " + std::to_string(i);
            break;
        default:
            row["content"] = std::string(i % 3 ? "plain words " : "Été NEEDLE ") + std::to_string(i % 97);
        }
        // Every 13th row has no stamp; odd rows use ts and even rows date; (i * 7) % 19 keeps days
        // within 10..28, so i = 3 gives "2026-07-12" and stamps repeat often.
        if (i % 13 != 0) row[i % 2 ? "ts" : "date"] = "2026-07-" + std::to_string(10 + (i * 7) % 19);
        rows.push_back(std::move(row));
    }
    // meta comes first in the dump, so the scanner must pass over an array of numbers before
    // reaching messages.
    return Json {{"meta", {1, 2}}, {"messages", rows}}.dump();
}

} // namespace

// The first file spans more than two scan blocks; expected answers come from filtering and sorting
// the fully parsed rows, then are compared with the tool's output.
TEST_F(McpToolsTest, LargeFilesAnswerAsTheWholeDocumentSays)
{
    auto first = many_messages(36000, 1);
    auto second = many_messages(6000, 2);
    ASSERT_GT(first.size(), 2 * SCAN_BLOCK);
    test::write_fixture_copy({.datasets = {{"messages", "messages.json", first}, {"messages.b", "b.json", second}}});
    auto parsed_first = Json::parse(first);
    auto parsed_second = Json::parse(second);

    std::vector<const Json*> all;
    for (auto* doc : {&parsed_first, &parsed_second}) {
        for (auto& row : (*doc)["messages"])
            all.push_back(&row);
    }
    struct Search {
        const char* query;
        int limit;
    };
    for (auto c : {Search {"needle", 20}, Search {"NEEDLE 5", 200}, Search {"été", 7}, Search {"words", 1},
             Search {"\"needle\"\nline 1", 50}, Search {"absent", 20}}) {
        auto kept = filter_messages(all, lower_case(c.query));
        auto matched = kept.size();
        // Stable sort on stamp strings, descending, keeps file order among ties and puts rows with
        // no stamp last, matching the tool's order.
        std::ranges::stable_sort(kept, [](const Json* a, const Json* b) {
            return row_timestamp(*a).value_or("") > row_timestamp(*b).value_or("");
        });
        // The expected list is cut to the limit only after matched is taken, as the tool reports
        // it.
        if (kept.size() > static_cast<std::size_t>(c.limit)) kept.resize(static_cast<std::size_t>(c.limit));
        Json expected = Json::array();
        for (auto* row : kept)
            expected.push_back(*row);
        auto body = call("search_messages", {{"query", c.query}, {"limit", c.limit}}).body();
        EXPECT_EQ(body["matched"], matched) << c.query;
        EXPECT_EQ(body["returned"], kept.size()) << c.query;
        EXPECT_EQ(body["messages"], expected) << c.query;
    }

    auto& rows = parsed_first["messages"];
    struct Page {
        std::int64_t offset;
        std::int64_t limit;
        std::optional<std::string> since;
    };
    // Includes an offset equal to the row count, a partial since of "2026-07-2" and a page deep
    // into the file.
    for (auto c : {Page {0, 1000, {}}, Page {35500, 1000, {}}, Page {12345, 77, {}}, Page {36000, 10, {}},
             Page {4000, 1000, "2026-07-2"}, Page {0, 3, "2026-07-27"}}) {
        std::vector<Json> kept;
        for (auto& row : rows) {
            auto ts = row_timestamp(row);
            if (!c.since || (ts && at_or_after(*ts, *c.since))) kept.push_back(row);
        }
        // Offsets past the filtered rows clamp to the end and yield an empty page.
        auto start = std::min<std::size_t>(static_cast<std::size_t>(c.offset), kept.size());
        auto end = std::min<std::size_t>(start + static_cast<std::size_t>(c.limit), kept.size());
        Json args = {{"name", "messages"}, {"offset", c.offset}, {"limit", c.limit}};
        if (c.since) args["since"] = *c.since;
        auto body = call("read_dataset", args).body();
        // total counts every row in the file; matched counts only rows that pass since.
        EXPECT_EQ(body["total"], rows.size());
        EXPECT_EQ(body["matched"], kept.size()) << args.dump();
        EXPECT_EQ(body["key"], "messages");
        EXPECT_EQ(body["rows"], Json(std::vector<Json>(kept.begin() + start, kept.begin() + end))) << args.dump();
    }
}

namespace {

// Rows written as raw JSON, so that escapes stay as they are: contents whose
// bytes differ from their lower-cased text in every way the search knows
// of, the query's words in members other than "content", and rows that are
// no objects.
std::string tricky_messages(int count)
{
    // Each raw content differs from its lowered text in some way the search handles, and 42 is not
    // a string at all.
    const std::string contents[] = {
        R"("plain words")",
        R"("a NeEdLe in it")",
        R"("ne\u0065dle by escape")",
        R"("\u004EEEDLE upper by escape")",
        "\"\xE2\x84\xAA"
        "elvin sign\"",
        R"("\u212Aelvin escaped")",
        "\"\xC4\xB0 dotted\"",
        R"("slash a\/b and quote \"q\"")",
        R"("line\nbreak")",
        "\"\xC3\x89T\xC3\x89 caf\xC3\xA9\"",
        R"("\u00c9t\u00e9 escaped")",
        "\"typographic \xE2\x80\x99 quote\"",
        "42",
    };
    // The query words also appear outside the rows array, so any match found outside the rows
    // would overcount.
    std::string text = R"({"before":"needle kelvin","messages":[)";
    for (int i = 0; i < count; ++i) {
        // Every fifth separator carries spaces and a newline, so rows do not always follow a bare
        // comma.
        if (i) text += i % 5 ? "," : " ,\n ";
        // Every 101st row, from i = 7, is a bare string that holds the word but is not a message
        // object.
        if (i % 101 == 7) {
            text += R"("needle as a row")";
            continue;
        }
        text += R"({"i":)" + std::to_string(i);
        // needle in role and in a nested content must not count; only the row's own content does.
        if (i % 17 == 3) text += R"(,"role":"needle","meta":{"content":"needle"})";
        text += R"(,"content":)" + contents[i % std::size(contents)];
        // Rows with i % 9 == 4 get no ts.
        if (i % 9 != 4) text += R"(,"ts":"2026-07-)" + std::to_string(10 + (i * 7) % 19) + "\"";
        text += "}";
    }
    return text + R"(],"after":["needle"]})";
}

} // namespace

// Answers with row indexes present must equal those from reading the whole file, including after
// an index is damaged.
TEST_F(McpToolsTest, IndexedFilesAnswerAsTheWholeFileDoes)
{
    namespace copy = localdata::export_::copy;
    const int rows = 20000;
    auto first = tricky_messages(rows);
    ASSERT_GT(first.size(), SCAN_BLOCK);
    auto fixture = test::write_fixture_copy(
        {.datasets = {{"messages", "messages.json", first}, {"messages.b", "b.json", tricky_messages(300)}}});
    const std::vector<std::string> files = {"messages.json", "b.json"};
    // Each index sits beside its data file under the name row_index_name gives.
    auto index_path = [&](const std::string& file) { return fixture.gen_dir / row_index_name(file); };
    write_row_indexes(fixture.gen_dir, files);
    for (auto& file : files) {
        auto data = copy::open_file(fixture.gen_dir / file);
        auto index = copy::open_file(index_path(file));
        ASSERT_TRUE(data && index) << file;
        // Both indexes must open against their data files, so the first round of answers really
        // uses them.
        ASSERT_TRUE(RowIndex::open(data->fd(), index->fd())) << file;
    }

    struct Search {
        const char* query;
        int limit;
    };
    const Search searches[] = {{"needle", 200}, {"NEEDLE", 20}, {"kelvin", 30}, {"k", 5}, {"i", 7}, {"a/b", 3},
        {"\"q\"", 3}, {"line\nbreak", 2}, {"été", 9}, {"ÉTÉ", 1}, {"\xE2\x80\x99", 4}, {"absent", 20}};
    struct Page {
        std::int64_t offset;
        std::int64_t limit;
    };
    // Pages sit around offsets 127 to 129, deep in the file, near the end, at the end and past it.
    const Page pages[] = {{0, 1}, {127, 3}, {128, 1}, {129, 200}, {12345, 77}, {rows - 1, 10}, {rows - 150, 1000},
        {rows, 5}, {rows + 5, 5}};
    auto answers = [&] {
        std::vector<Json> out;
        for (auto& s : searches)
            out.push_back(call("search_messages", {{"query", s.query}, {"limit", s.limit}}).body());
        for (auto& p : pages)
            out.push_back(
                call("read_dataset", {{"name", "messages"}, {"offset", p.offset}, {"limit", p.limit}}).body());
        return out;
    };
    auto indexed = answers();
    // The escaped spellings count as well as the plain ones.
    auto parsed_first = Json::parse(first);
    auto parsed_second = Json::parse(tricky_messages(300));
    std::vector<const Json*> all;
    for (auto* doc : {&parsed_first, &parsed_second}) {
        for (auto& row : (*doc)["messages"])
            all.push_back(&row);
    }
    // The indexed count for needle must equal the full parse's, escaped spellings included.
    EXPECT_EQ(indexed.front()["matched"], filter_messages(all, "needle").size());

    // With the indexes removed the same calls read the whole files, and every answer must match.
    fs::remove(index_path("messages.json"));
    fs::remove(index_path("b.json"));
    auto whole = answers();
    ASSERT_EQ(indexed.size(), whole.size());
    for (std::size_t i = 0; i < indexed.size(); ++i)
        EXPECT_EQ(indexed[i], whole[i]) << i;

    // An index whose list of rows is damaged, or that points into a row,
    // is found out on the way and the file is read whole.
    auto damage = [&](std::uint64_t from_end, char byte) {
        // Overwrites one byte from_end bytes before the end of the index file.
        auto bytes = test::read_file(index_path("messages.json"));
        bytes[bytes.size() - from_end] = byte;
        test::write_private(index_path("messages.json"), bytes);
    };
    // Indexes are rewritten before each damage, so each pass tests one damaged byte alone; the
    // search must still give the whole-file answer.
    for (auto [from_end, byte] : {std::pair<std::uint64_t, char> {9, '\x01'}, {12 + 4 * 600, '\x03'}}) {
        write_row_indexes(fixture.gen_dir, files);
        damage(from_end, byte);
        EXPECT_EQ(call("search_messages", {{"query", "needle"}, {"limit", 200}}).body(), whole.front()) << from_end;
    }
}
