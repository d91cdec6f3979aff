#include "core/json/writer.hpp"
#include "core/record/codec.hpp"
#include "record_fixtures.hpp"

#include <gtest/gtest.h>

using namespace quendry::test::records;
namespace record = quendry::core::record;
namespace json = quendry::core::json;

TEST(RecordEncode, CompactGoldens)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    DirectoryRequest bare {.sort = "recent", .limit = 20};
    DirectoryRequest full {.display_name_prefix = "Al",
        .exchange = {"two_way", "inbound"},
        .sort = "name",
        .limit = 50,
        .cursor = "c1",
        .include_totals = true};
    const Case cases[] = {
        {"omitted none and empty fields", record::encode_compact(bare),
            R"({"sort":"recent","limit":20,"include_totals":false})"},
        {"every field, declaration order", record::encode_compact(full),
            R"({"display_name_prefix":"Al","exchange":["two_way","inbound"],"sort":"name","limit":50,"cursor":"c1","include_totals":true})"},
        {"none written as null in place", record::encode_compact(Dataset {"a", "a.json", std::nullopt, 3, "t"}),
            R"({"name":"a","file":"a.json","rows":null,"bytes":3,"syncedAt":"t"})"},
        {"enumeration as its text", record::encode_compact(AiProcessingRequest {AiChoice::Declined}),
            R"({"choice":"declined"})"},
        {"escapes", record::encode_compact(Place {"q\"b\\n\nu\x01\x1f\b\f\r\t/\xc3\xa9\x7f", std::nullopt}),
            "{\"label\":\"q\\\"b\\\\n\\nu\\u0001\\u001f\\b\\f\\r\\t/\xc3\xa9\x7f\",\"recorded_on\":null}"},
        {"invalid UTF-8 becomes U+FFFD",
            record::encode_compact(Place {"a\xff"
                                          "b\xc3",
                std::nullopt}),
            "{\"label\":\"a\xef\xbf\xbd"
            "b\xef\xbf\xbd\",\"recorded_on\":null}"},
        {"integers and floats", record::encode_compact(Counts {18446744073709551615u, -7, 2.0, 0}),
            R"({"bytes":18446744073709551615,"small":-7,"ratio":2.0,"rows":0})"},
        {"flattened part at the record's level", record::encode_compact(DirectoryCard {"p", "n", {2, 1, {{"x", 3}}}}),
            R"({"id":"p","name":"n","identity_count":2,"source_count":1,"source_context":[{"provider":"x","link_count":3}]})"},
        {"maps in ascending key order, generic values sorted",
            record::encode_compact(Bag {{{"money", "accounts"}, {"map", "history"}}, {},
                nlohmann::json::parse(R"({"b":1,"a":[true,null]})"), std::nullopt}),
            R"({"canvases":{"map":"history","money":"accounts"},"numbers":[],"extra":{"a":[true,null],"b":1},"place":null})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST(RecordEncode, IndentedGoldens)
{
    Bag bag {{{"money", "accounts"}, {"map", "history"}}, {}, nlohmann::json::object(), Place {"Home", "2024"}};
    EXPECT_EQ(record::encode_pretty(bag),
        "{\n"
        "  \"canvases\": {\n"
        "    \"map\": \"history\",\n"
        "    \"money\": \"accounts\"\n"
        "  },\n"
        "  \"numbers\": [],\n"
        "  \"extra\": {},\n"
        "  \"place\": {\n"
        "    \"label\": \"Home\",\n"
        "    \"recorded_on\": \"2024\"\n"
        "  }\n"
        "}");
    Bag lists {{}, {1, -2}, nlohmann::json::parse("[[],{}]"), std::nullopt};
    EXPECT_EQ(record::encode_pretty(lists),
        "{\n"
        "  \"canvases\": {},\n"
        "  \"numbers\": [\n"
        "    1,\n"
        "    -2\n"
        "  ],\n"
        "  \"extra\": [\n"
        "    [],\n"
        "    {}\n"
        "  ],\n"
        "  \"place\": null\n"
        "}");
    EXPECT_EQ(record::encode_pretty(DirectoryRequest {.sort = "s"}).find('\n'), 1u);
    EXPECT_EQ(record::encode_pretty(std::map<std::string, bool> {}), "{}");
}

TEST(RecordEncode, WhatIsWrittenReadsBack)
{
    DirectoryCard card {"p", "n\"\x01", {2, 1, {{"x", 3}, {"", 0}}}};
    for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
        auto decoded = record::decode<DirectoryCard>(record::encode(card, layout));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->name, card.name);
        EXPECT_EQ(decoded->summary.source_context.size(), 2u);
        EXPECT_EQ(decoded->summary.source_context[0].link_count, 3u);
    }
}

TEST(RecordEncode, CompactHasNoWhitespaceOutsideTexts)
{
    auto bytes = record::encode_compact(DirectoryRequest {.exchange = {"a b"}, .sort = "x", .limit = 1});
    std::string outside;
    bool in_text = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && in_text) {
            ++i;
            continue;
        }
        if (bytes[i] == '"')
            in_text = !in_text;
        else if (!in_text)
            outside.push_back(bytes[i]);
    }
    EXPECT_EQ(outside.find_first_of(" \n\t\r"), std::string::npos) << bytes;
}
