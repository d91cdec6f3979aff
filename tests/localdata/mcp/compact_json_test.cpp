#include "localdata/mcp/compact_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace quendry::localdata::mcp;

namespace {

std::string library_text(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

// Texts whose escapes fall before, across and after the sixteen-byte
// blocks the writer copies at a time.
std::string stepped(char special, std::size_t at)
{
    std::string text(40, 'x');
    text[at] = special;
    return text;
}

// A text much longer than the room written at a time, whose escapes grow
// it by every factor the writer knows.
std::string long_mixed_text()
{
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "plain words \"quoted\" \x01\x1f\n";
        text += i % 3 == 0 ? "\xc3\xa9" : i % 3 == 1 ? "\xe2\x82\xac" : "\xf0\x9f\x98\x80";
        text.append(static_cast<std::size_t>(i % 17), 'y');
    }
    return text;
}

TEST(CompactJson, WritesWhatTheLibraryWrites)
{
    struct Case {
        const char* name;
        Json value;
    };
    const Case cases[] = {
        {"literals", Json::array({nullptr, true, false})},
        {"whole numbers at their limits",
            Json::array({0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                std::numeric_limits<std::uint64_t>::max()})},
        {"fractions as the library shortens them", Json::array({0.1, -0.0, 1.0, 1e300, 72.5, 5e-324})},
        {"empty containers", Json {{"a", Json::array()}, {"b", Json::object()}, {"c", ""}}},
        {"members in byte order", Json {{"b", 1}, {"a", 2}, {"\xc3\xa9", 3}, {"Z", 4}}},
        {"nested", Json {{"result", {{"content", Json::array({{{"text", "hi"}, {"type", "text"}}})}}}}},
        {"quote and backslash", Json::array({"\"", "\\", "a\"b\\c"})},
        {"short control escapes", Json::array({"\b\f\n\r\t"})},
        {"other controls in lower-case hex", Json::array({std::string("\x00\x01\x1f\x0b", 4)})},
        {"DEL, line separators and non-ASCII as they stand",
            Json::array({"\x7f\xe2\x80\xa8\xe2\x80\xa9\xc3\xa9\xf0\x9f\x98\x80\xef\xbf\xbf"})},
        {"escaped keys", Json {{"a\"b\n", 1}}},
        {"specials on every side of a block",
            Json::array({stepped('"', 0), stepped('"', 7), stepped('"', 8), stepped('\\', 15), stepped('\n', 16),
                stepped('\x01', 17), stepped('\x7f', 9), stepped('"', 31), stepped('\x1f', 32), stepped('"', 39)})},
        {"multi-byte characters across a block",
            Json::array({"1234567\xc3\xa9", "123456\xe2\x82\xac", "\xf0\x9f\x98\x80", "123456789012345\xc3\xa9",
                "12345678901234\xe2\x82\xac", "1234567890123\xf0\x9f\x98\x80"})},
        {"a long text of every kind of escape", Json::array({long_mixed_text(), std::string(5000, '\x01')})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "kept";
        EXPECT_TRUE(append_compact(out, c.value));
        EXPECT_EQ(out, "kept" + library_text(c.value));
        EXPECT_EQ(encode_reply(c.value), library_text(c.value));
    }
}

// Whatever the library's strict writer refuses, this refuses too, and the
// reply becomes the fixed "unencodable" one.
TEST(CompactJson, RefusesWhatTheLibraryRefuses)
{
    const std::string bad[] = {
        "\x80", "ab\xc3",
        "\xc0\xaf", // overlong
        "\xed\xa0\x80", // a surrogate
        "\xf4\x90\x80\x80", // past the last code point
        "\xf5\x80\x80\x80",
        "1234567\xe2\x82", // cut off at the end, past a step
        "123456789012345\xe2\x82\xac\xe2\x82", // and past a block
        "\xe2\x28\xa1", std::string(1000, '"') + "\xc0\xaf", // past the first room written to
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_THROW(library_text(Json(text)), Json::exception);
        std::string out;
        EXPECT_FALSE(append_compact(out, Json::array({"fine", text})));
        EXPECT_FALSE(append_compact(out, Json {{text, 1}}));
        EXPECT_EQ(encode_reply(Json {{"result", text}}), UNENCODABLE_REPLY);
    }
}

// A page of rows is one long text: the room reserved holds its reply
// without growing, so the line feed after it costs no copy either.
TEST(CompactJson, ReservesRoomForALongText)
{
    std::string rows;
    for (int i = 0; i < 2000; ++i)
        rows += R"({"content":"walk \"home\"","role":"user","ts":"2026-07-03T10:00:00Z"},)";
    Json reply {
        {"id", 2}, {"jsonrpc", "2.0"}, {"result", {{"content", Json::array({{{"text", rows}, {"type", "text"}}})}}}};
    auto line = encode_reply(reply);
    EXPECT_EQ(line, library_text(reply));
    EXPECT_GT(line.capacity(), line.size());
}

} // namespace
