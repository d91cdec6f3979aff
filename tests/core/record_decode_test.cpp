/*
 * Tests record::decode, which reads JSON bytes into a declared record type, beside
 * record::decode_value, which reads an already parsed nlohmann::json value. Each table row calls
 * one decoder through a helper that reduces the result to "ok" or the error message, so a row
 * pairs an input with the exact text expected. Messages name the innermost record and field, as in
 * "Dataset.bytes: missing field". Only the byte path sees repeated keys, a byte-order mark or a
 * trailing value; parsing first keeps a repeated key's last value and leaves nothing to reject.
 */
#include "core/record/codec.hpp"
#include "record_fixtures.hpp"

#include <gtest/gtest.h>

using namespace quendry::test::records;
namespace record = quendry::core::record;

namespace {

// "ok", or the error's message.
template <typename T> std::string strict(std::string_view json)
{
    // A falsy result carries the error, whose message is what the tables compare.
    auto decoded = record::decode<T>(json);
    return decoded ? "ok" : decoded.error().message();
}

template <typename T> std::string parsed(std::string_view json)
{
    // With no callback and exceptions off, bad input yields a discarded value instead of a throw,
    // reported as "not json" so it cannot pass for a decoder message.
    auto value = nlohmann::json::parse(json, nullptr, false);
    if (value.is_discarded()) return "not json";
    auto decoded = record::decode_value<T>(value);
    return decoded ? "ok" : decoded.error().message();
}

// One table row; decode points at one instantiation of strict or parsed, which lets a single table
// mix record types.
struct Case {
    const char* what;
    std::string (*decode)(std::string_view);
    const char* input;
    // Either "ok" or the full expected error message, compared as exact text.
    const char* outcome;
};

// For malformed JSON the byte number is the 1-based position of the last byte read, or one past
// the end when input runs out: "cut short" is 18 bytes and reports byte 19; in "a second value
// after the record" the 23-byte record and a space put the second brace at byte 25; in "1e999" the
// final digit sits at byte 14. Undeclared keys are skipped and may repeat, yet their values must
// still be valid JSON. A float, an exponent or a value past the u64 range for an integer field all
// report a floating-point number.
const Case STRICT_CASES[] = {
    // Keys
    {"undeclared keys anywhere are passed over", &strict<ChatTurn>,
        R"({"id":"a","x":{"id":1,"id":[{"z":null}]},"status":"done","y":[1,{"a":{}}]})", "ok"},
    {"a declared key twice", &strict<ChatTurn>, R"({"id":"a","status":"s","id":"b"})", "ChatTurn.id: duplicate key"},
    {"an undeclared key twice", &strict<ChatTurn>, R"({"id":"a","n":1,"status":"s","n":2})", "ok"},
    {"a required key missing", &strict<ChatTurn>, R"({"status":"s"})", "ChatTurn.id: missing field"},
    {"keys differ by letter case", &strict<ChatTurn>, R"({"ID":"a","status":"s"})", "ChatTurn.id: missing field"},
    {"escaped key text is unescaped first", &strict<ChatTurn>, R"({"\u0069d":"a","status":"s"})", "ok"},
    // Array form
    {"array of the required values", &strict<ChatTurn>, R"(["a","s"])", "ok"},
    {"array of every value", &strict<ChatTurn>, R"(["a","s","r","e"])", "ok"},
    {"array too short", &strict<ChatTurn>, R"(["a"])", "ChatTurn.status: array form ends after 1 elements"},
    {"array too long", &strict<ChatTurn>, R"(["a","s","r","e","x"])",
        "ChatTurn: more than 4 elements in the array form"},
    {"optional without a default in the array form", &strict<ProfileOut>, R"(["n"])",
        "ProfileOut.handle: array form ends after 1 elements"},
    {"optional with a default in the array form", &strict<ProfileOut>, R"(["n",null])", "ok"},
    // Top level
    {"null as a whole record", &strict<TodayResponse>, "null",
        "TodayResponse: expected an object or an array for TodayResponse, found null"},
    {"a string as a whole record", &strict<TodayResponse>, R"("x")",
        "TodayResponse: expected an object or an array for TodayResponse, found a string"},
    {"empty object", &strict<TodayResponse>, "{}", "ok"},
    {"a second value after the record", &strict<ChatTurn>, R"({"id":"a","status":"s"} {})",
        "ChatTurn: not valid JSON at byte 25"},
    {"whitespace after the record", &strict<ChatTurn>, "{\"id\":\"a\",\"status\":\"s\"} \n\t\r", "ok"},
    {"a byte-order mark", &strict<ChatTurn>, "\xef\xbb\xbf{\"id\":\"a\",\"status\":\"s\"}",
        "ChatTurn: not valid JSON at byte 1"},
    {"empty input", &strict<ChatTurn>, "  ", "ChatTurn: not valid JSON at byte 3"},
    {"cut short", &strict<ChatTurn>, R"({"id":"a","status")", "ChatTurn: not valid JSON at byte 19"},
    {"invalid UTF-8 in a text", &strict<ChatTurn>, "{\"id\":\"\xff\",\"status\":\"s\"}",
        "ChatTurn: not valid JSON at byte 8"},
    {"malformed value under an undeclared key", &strict<ChatTurn>, R"({"id":"a","status":"s","x":[1,]})",
        "ChatTurn: not valid JSON at byte 31"},
    // Null versus absent
    {"null for an optional record", &strict<TodayResponse>, R"({"place":null})", "ok"},
    {"null for a defaulted list", &strict<TodayResponse>, R"({"unavailable":null})",
        "TodayResponse.unavailable: expected an array, found null"},
    {"null for a defaulted text", &strict<ChatTurn>, R"({"id":"a","status":"s","reply":null})",
        "ChatTurn.reply: expected a string, found null"},
    {"null for a required text", &strict<ChatTurn>, R"({"id":null,"status":"s"})",
        "ChatTurn.id: expected a string, found null"},
    {"nested record without its required field", &strict<TodayResponse>, R"({"place":{"recorded_on":"x"}})",
        "Place.label: missing field"},
    {"nested record with extra keys", &strict<TodayResponse>, R"({"place":{"label":"x","q":{"r":[]}}})", "ok"},
    {"nested record of the wrong type", &strict<TodayResponse>, R"({"place":"home"})",
        "TodayResponse.place: expected an object or an array for Place, found a string"},
    {"wrong element in a list", &strict<TodayResponse>, R"({"unavailable":["a",2]})",
        "TodayResponse.unavailable: expected a string, found an integer"},
    // Numbers
    {"3.0 for an integer", &strict<Counts>, R"({"bytes":3.0})",
        "Counts.bytes: expected an integer, found a floating-point number"},
    {"an exponent for an integer", &strict<Counts>, R"({"bytes":3e0})",
        "Counts.bytes: expected an integer, found a floating-point number"},
    {"the largest u64", &strict<Counts>, R"({"bytes":18446744073709551615})", "ok"},
    {"u64 overflow", &strict<Counts>, R"({"bytes":18446744073709551616})",
        "Counts.bytes: expected an integer, found a floating-point number"},
    {"negative for unsigned", &strict<Counts>, R"({"bytes":-1})", "Counts.bytes: not a non-negative integer in range"},
    {"i32 overflow", &strict<Counts>, R"({"small":2147483648})", "Counts.small: integer out of range"},
    {"i32 lowest", &strict<Counts>, R"({"small":-2147483648})", "ok"},
    {"an integer for a float", &strict<Counts>, R"({"ratio":3})", "ok"},
    {"a text for a float", &strict<Counts>, R"({"ratio":"3"})", "Counts.ratio: expected a number, found a string"},
    {"a float beyond double", &strict<Counts>, R"({"ratio":1e999})", "Counts: not valid JSON at byte 14"},
    {"null for an optional integer", &strict<Counts>, R"({"rows":null})", "ok"},
    {"a boolean for an integer", &strict<Counts>, R"({"bytes":true})",
        "Counts.bytes: expected an integer, found a boolean"},
    // Enumerations
    {"choice as text", &strict<ProfileOut>, R"({"name":"n","ai_processing":"declined"})", "ok"},
    {"choice in other letter case", &strict<ProfileOut>, R"({"name":"n","ai_processing":"Granted"})",
        "ProfileOut.ai_processing: unknown variant \"Granted\""},
    {"choice as an object with null", &strict<ProfileOut>, R"({"name":"n","ai_processing":{"granted":null}})", "ok"},
    {"choice object with a value", &strict<ProfileOut>, R"({"name":"n","ai_processing":{"granted":1}})",
        "ProfileOut.ai_processing: expected null, found an integer"},
    {"choice object with two keys", &strict<ProfileOut>,
        R"({"name":"n","ai_processing":{"granted":null,"declined":null}})",
        "ProfileOut.ai_processing: expected an object with a single key"},
    {"choice as a number", &strict<ProfileOut>, R"({"name":"n","ai_processing":1})",
        "ProfileOut.ai_processing: expected a string, found an integer"},
    // Maps and generic values
    {"a map key twice", &strict<Bag>, R"({"canvases":{"a":"x","a":"y"}})", "Bag.canvases: duplicate key \"a\""},
    {"any value for a generic field", &strict<Bag>, R"({"extra":{"a":[1,-2,3.5,"x",null,true]}})", "ok"},
    // Counted arrays
    {"counted elements of any shape", &strict<Graph>, R"({"edges":[1,{"a":[2,{"b":null}]},"x",[]],"name":"g"})", "ok"},
    {"counted elements must be well-formed", &strict<Graph>, R"({"edges":[1,{"a":]})",
        "Graph: not valid JSON at byte 18"},
    {"a count from an object", &strict<Graph>, R"({"edges":{}})", "Graph.edges: expected an array, found an object"},
    {"a count from null", &strict<Graph>, R"({"edges":null})", "Graph.edges: expected an array, found null"},
    // Flattened part
    {"flattened keys around the declared ones", &strict<DirectoryCard>,
        R"({"identity_count":2,"id":"p","source_context":[{"provider":"x","link_count":1},["y",2]],"name":"n"})", "ok"},
    {"flattened key twice", &strict<DirectoryCard>, R"({"identity_count":2,"identity_count":3})",
        "IdentitySummary.identity_count: duplicate key"},
    {"flattened list given as an object", &strict<DirectoryCard>, R"({"source_context":{}})",
        "IdentitySummary.source_context: expected an array, found an object"},
    {"flattened element array too long", &strict<DirectoryCard>, R"({"source_context":[["y",2,3]]})",
        "SourceContextEntry: more than 2 elements in the array form"},
    {"flattened count negative", &strict<DirectoryCard>, R"({"source_count":-1})",
        "IdentitySummary.source_count: integer out of range"},
    {"record with a flattened part as an array", &strict<DirectoryCard>, R"(["p","n"])",
        "DirectoryCard: expected an object for DirectoryCard"},
    // Errors name the innermost record
    {"a list element without a required field", &strict<Manifest>,
        R"({"schemaVersion":1,"namespace":"n","datasets":[{"name":"a","file":"a","bytes":1,"syncedAt":"t"},{"name":"b","file":"b","syncedAt":"t"}]})",
        "Dataset.bytes: missing field"},
};

// The same kinds of rules reached through decode_value on a value already parsed: a repeated key
// is already collapsed to its last value and so accepted, a Dataset in array form takes at most
// five elements with null allowed in the third, and a negative schemaVersion reports "integer out
// of range".
const Case PARSED_CASES[] = {
    {"a key twice counts with its last value", &parsed<Manifest>,
        R"({"schemaVersion":1,"namespace":"a","datasets":[],"namespace":"b"})", "ok"},
    {"dataset as an array of five", &parsed<Manifest>,
        R"({"schemaVersion":1,"namespace":"a","datasets":[["n","f",null,3,"t"]]})", "ok"},
    {"dataset as an array of six", &parsed<Manifest>,
        R"({"schemaVersion":1,"namespace":"a","datasets":[["n","f",null,3,"t","x"]]})",
        "Dataset: more than 5 elements in the array form"},
    {"3.0 for an unsigned field", &parsed<Manifest>, R"({"schemaVersion":1.0,"namespace":"a","datasets":[]})",
        "Manifest.schemaVersion: expected an integer, found a floating-point number"},
    {"negative for an unsigned field", &parsed<Manifest>, R"({"schemaVersion":-1,"namespace":"a","datasets":[]})",
        "Manifest.schemaVersion: integer out of range"},
    {"missing required field", &parsed<Manifest>, R"({"schemaVersion":1,"namespace":"a"})",
        "Manifest.datasets: missing field"},
    {"null as the record", &parsed<Manifest>, "null",
        "Manifest: expected an object or an array for Manifest, found null"},
    {"choice object form", &parsed<ProfileOut>, R"({"name":"n","ai_processing":{"declined":null}})", "ok"},
    {"choice in other letter case", &parsed<ProfileOut>, R"({"name":"n","ai_processing":"Declined"})",
        "ProfileOut.ai_processing: unknown variant \"Declined\""},
    {"flattened part from a parsed value", &parsed<DirectoryCard>, R"({"source_context":{},"id":"x"})",
        "IdentitySummary.source_context: expected an array, found an object"},
};

} // namespace

TEST(RecordDecode, StrictRules)
{
    // The row name and input go into each failure message, since the loop gives no other sign of
    // which row failed.
    for (const auto& c : STRICT_CASES)
        EXPECT_EQ(c.decode(c.input), c.outcome) << c.what << "\n" << c.input;
}

TEST(RecordDecode, ParsedValueRules)
{
    for (const auto& c : PARSED_CASES)
        EXPECT_EQ(c.decode(c.input), c.outcome) << c.what << "\n" << c.input;
}

// The same bytes take both paths: the byte path stops at the second "namespace" with DuplicateKey,
// while the parsed value keeps only "b" and decodes.
TEST(RecordDecode, DuplicateKeyIsStrictOnlyOnTheBytePath)
{
    constexpr std::string_view bytes = R"({"schemaVersion":1,"namespace":"a","datasets":[],"namespace":"b"})";
    auto strict_result = record::decode<Manifest>(bytes);
    ASSERT_FALSE(strict_result);
    EXPECT_EQ(strict_result.error().kind, record::DecodeErrorKind::DuplicateKey);
    auto value = record::decode_value<Manifest>(nlohmann::json::parse(bytes));
    ASSERT_TRUE(value);
    // The JSON key "namespace" lands in the field name_space.
    EXPECT_EQ(value->name_space, "b");
}

TEST(RecordDecode, ValuesLandInTheirFields)
{
    // The array form with only the two required values leaves the defaulted reply as an empty
    // string.
    auto turn = record::decode<ChatTurn>(R"(["a","s"])");
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->id, "a");
    EXPECT_EQ(turn->status, "s");
    EXPECT_EQ(turn->reply, "");

    // The largest u64 and a negative i32 must come through unchanged, not clamped or wrapped.
    auto counts = record::decode<Counts>(R"({"bytes":18446744073709551615,"small":-5,"ratio":0.25,"rows":7})");
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->bytes, 18446744073709551615u);
    EXPECT_EQ(counts->small, -5);
    EXPECT_EQ(counts->ratio, 0.25);
    EXPECT_EQ(counts->rows, 7u);

    auto today = record::decode<TodayResponse>(R"({"place":{"label":"Home"},"unavailable":["brief"]})");
    ASSERT_TRUE(today);
    ASSERT_TRUE(today->place);
    EXPECT_EQ(today->place->label, "Home");
    // An absent optional field stays nullopt rather than taking a default.
    EXPECT_EQ(today->place->recorded_on, std::nullopt);
    EXPECT_EQ(today->unavailable, std::vector<std::string> {"brief"});

    // The object form {"declined":null} selects the choice by its single key.
    auto profile = record::decode<ProfileOut>(R"({"name":"n","ai_processing":{"declined":null}})");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->ai_processing, AiChoice::Declined);

    // The flattened IdentitySummary keys stand in the same object as DirectoryCard's own keys,
    // before and after them, and land in card->summary; the absent source_count reads 0, "other"
    // is ignored, and the array entry ["y",2] fills provider then link_count.
    auto card = record::decode<DirectoryCard>(
        R"({"identity_count":2,"id":"p","source_context":[{"provider":"x","link_count":1},["y",2]],"other":1})");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->id, "p");
    EXPECT_EQ(card->summary.identity_count, 2u);
    EXPECT_EQ(card->summary.source_count, 0u);
    ASSERT_EQ(card->summary.source_context.size(), 2u);
    EXPECT_EQ(card->summary.source_context[1].provider, "y");
    EXPECT_EQ(card->summary.source_context[1].link_count, 2u);

    // Map keys arrive out of order and are looked up by name; extra keeps its whole JSON value,
    // and numbers holds signed integers.
    auto bag
        = record::decode<Bag>(R"({"canvases":{"b":"y","a":"x"},"extra":{"k":[1,-2,3.5,"é",null]},"numbers":[-1,2]})");
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->canvases.at("a"), "x");
    EXPECT_EQ(bag->extra, nlohmann::json::parse(R"({"k":[1,-2,3.5,"é",null]})"));
    EXPECT_EQ(bag->numbers, (std::vector<std::int64_t> {-1, 2}));
}

TEST(RecordDecode, CountedArraysKeepOnlyTheirLength)
{
    // Elements of any shape only add to the count: four here, whatever they hold.
    auto graph = record::decode<Graph>(R"({"edges":[1,{"a":[2,{"b":null}]},"x",[]],"name":"g"})");
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->edges.count, 4u);
    EXPECT_EQ(graph->name, "g");
    // The parsed path counts elements the same way.
    auto parsed = record::decode_value<Graph>(nlohmann::json::parse(R"({"edges":[[],[],3]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->edges.count, 3u);
}

// Ten thousand nested arrays under the undeclared key "x", and again under the generic extra
// field; the test expects both to decode, so neither skipping nor keeping such a value may fail at
// this depth.
TEST(RecordDecode, DeepNestingUnderAnUndeclaredKeyIsSkipped)
{
    std::string deep = R"({"id":"a","status":"s","x":)";
    deep += std::string(10000, '[');
    deep += std::string(10000, ']');
    deep += "}";
    EXPECT_EQ(strict<ChatTurn>(deep), "ok");
    std::string deep_generic = R"({"extra":)" + std::string(10000, '[') + std::string(10000, ']') + "}";
    EXPECT_EQ(strict<Bag>(deep_generic), "ok");
}
