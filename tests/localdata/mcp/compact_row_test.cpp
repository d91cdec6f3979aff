#include "localdata/mcp/tools/compact_row.hpp"
#include "localdata/mcp/tools/datasets.hpp"

#include <gtest/gtest.h>

using namespace quendry::localdata::mcp;

namespace {

struct Case {
    const char* name;
    std::string row;
    bool direct; // written without the full parser
};

// Each row must come out exactly as parsing it and writing it compactly
// would give; most of them without the parser at all.
TEST(CompactWriter, MatchesTheParserAndWriter)
{
    const Case cases[] = {
        {"already compact", R"({"a":1,"b":"x"})", true},
        {"members out of order", R"({"role":"user","content":"hi","ts":"2026-07-03"})", true},
        {"texts with escapes among members out of order", R"({"b":"\u0041\/","a":"x\"y","c":"","a0":["\t"]})", true},
        {"white space everywhere", " {\n\t\"b\" : [ 1 , 2 ] ,\r\n \"a\" : { } } ", true},
        {"a key given twice keeps the last", R"({"a":1,"b":2,"a":3})", true},
        {"a key given twice in a row", R"({"a":1,"a":2,"b":3})", true},
        {"keys in order until one after nested values",
            R"({"a":{"x":[1,{"q":2,"p":3}],"y":"\n"},"b":[{"k":"v"}],"c":2,"b0":{"z":1,"y":2}})", true},
        {"an escaped key after keys in order", R"({"a":1,"b":2,"\u0063":3,"ab":4})", true},
        {"nested objects sorted too", R"({"z":{"y":1,"x":[{"d":0,"c":null}]},"a":[]})", true},
        {"keys in byte order, not by character", R"({"é":1,"z":2,"Z":3,"a b":4})", true},
        {"escaped keys sort by what they stand for", R"({"\u0062":1,"a":2,"\u0061":3})", true},
        {"escapes the writer would not use", R"({"t":"\/ \u0041 \u00e9 \ud83d\ude00"})", true},
        {"control characters as the writer escapes them", R"(["\u0008\u000a\u001F\u0000","\b\f\n\r\t"])", true},
        {"quote and backslash", R"(["\"","\\","\u0022\u005c"])", true},
        {"raw non-ASCII, DEL and line separators", "[\"\xc3\xa9\x7f\xe2\x80\xa8\xf0\x9f\x98\x80\"]", true},
        {"minus zero", R"([-0,0,-12,123456789012345678])", true},
        {"literals", R"([true,false,null])", true},
        {"a bare text row", R"("plain")", true},
        {"a bare number row", "42", true},
        {"fractions and exponents", R"({"w":72.5,"e":1e3,"z":-0.0,"n":1E-7})", false},
        {"whole numbers too long to be sure of", R"([12345678901234567890,-9223372036854775808])", false},
        {"deep nesting", std::string(40, '[') + std::string(40, ']'), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = compact(Json::parse(c.row));
        CompactWriter writer;
        std::string out = "prefix,";
        writer.append(out, c.row);
        EXPECT_EQ(out, "prefix," + expected);
        std::string direct = "kept";
        EXPECT_EQ(writer.append_direct(direct, c.row), c.direct);
        EXPECT_EQ(direct, c.direct ? "kept" + expected : "kept");
    }
}

// Buffers are reused from row to row: a shorter row after a longer one, at
// every depth, carries nothing over.
TEST(CompactWriter, OneWriterForManyRows)
{
    CompactWriter writer;
    std::string out;
    writer.append(out, R"({"b":{"d":{"f":1,"e":2},"c":3},"a":4})");
    writer.append(out, R"({"b":{"d":{}}})");
    writer.append(out, R"({"y":1,"x":2.5})");
    writer.append(out, R"({"b":1})");
    EXPECT_EQ(out, R"({"a":4,"b":{"c":3,"d":{"e":2,"f":1}}}{"b":{"d":{}}}{"x":2.5,"y":1}{"b":1})");
}

// A page's answer: its members written around the rows already written,
// exactly as the whole object written compactly.
TEST(CompactWith, PlacesTheMemberAmongTheOthers)
{
    const Json objects[] = {
        Json::object(),
        Json {{"a", 1}},
        Json {{"z", "last"}},
        Json {{"total", 3}, {"file", "m.json"}, {"nextOffset", 2}, {"syncedAt", nullptr}, {"key", "rows\"x"}},
    };
    for (const auto& object : objects) {
        SCOPED_TRACE(object.dump());
        auto whole = object;
        whole["rows"] = Json::parse(R"([{"a":1},"t"])");
        EXPECT_EQ(compact_with(object, "rows", R"([{"a":1},"t"])"), compact(whole));
    }
}

} // namespace
