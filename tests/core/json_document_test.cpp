/*
 * Tests parse_document, which records the key path of each key given twice within one object,
 * using "[]" for an array element, keeps the last value of a repeated key, and refuses any input
 * that is not exactly one JSON value.
 */
#include "core/json/document.hpp"

#include <gtest/gtest.h>

using quendry::core::json::parse_document;

TEST(JsonDocument, RemembersWhereAKeyWasGivenTwice)
{
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> duplicates;
    };
    // In the last row the inner repeat of "b" is met while reading the first "a", so its path
    // precedes the outer ["a"].
    const Case cases[] = {
        {R"({"a":1,"b":2})", {}},
        {R"({"a":1,"a":2})", {{"a"}}},
        {R"({"n":{"x":1,"y":{},"x":2},"m":{"x":1}})", {{"n", "x"}}},
        {R"({"l":{"k":[{"z":1,"z":2}]}})", {{"l", "k", "[]", "z"}}},
        {R"([{"a":1},{"a":2}])", {}},
        {R"({"a":{"b":1,"b":2},"a":3})", {{"a", "b"}, {"a"}}},
    };
    for (const auto& c : cases) {
        auto doc = parse_document(c.text);
        ASSERT_TRUE(doc) << c.text;
        EXPECT_EQ(doc->duplicates, c.duplicates) << c.text;
    }
    auto last_wins = parse_document(R"({"a":1,"a":{"b":[true]}})");
    ASSERT_TRUE(last_wins);
    EXPECT_EQ(last_wins->value, nlohmann::json::parse(R"({"a":{"b":[true]}})"));
}

TEST(JsonDocument, RefusesWhatIsNotOneJsonValue)
{
    // Refused in turn: empty text, an unclosed object, a second value, an invalid UTF-8 byte, a
    // leading byte-order mark, a trailing comma and a cut-off literal.
    for (const char* text : {"", "{", R"({"a":1} 2)", "{\"a\":\"\xff\"}", "\xef\xbb\xbf{}", "[1,]", "nul"}) {
        EXPECT_FALSE(parse_document(text)) << text;
    }
    EXPECT_TRUE(parse_document(" 7 \n"));
}
