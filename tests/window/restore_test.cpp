#include "support/temp_env.hpp"
#include "window/nav_file.hpp"
#include "window/restore.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendry;
using window::restore::NavRecord;

namespace {

NavRecord record(std::optional<std::string> destination, std::map<std::string, std::string> canvases = {})
{
    return NavRecord{std::move(destination), std::move(canvases)};
}

} // namespace

TEST(NavFile, DecodingKeepsOnlyValidIds)
{
    struct Case {
        const char* text;
        NavRecord expected;
    };
    const std::string eleven = R"({"destination":"money","canvases":{"a":"x","b":"x","c":"x","d":"x","e":"x","f":"x",)"
                               R"("g":"x","h":"x","i":"x","j":"x","k":"x"}})";
    const std::string ten = R"({"destination":"money","canvases":{"a":"x","b":"x","c":"x","d":"x","e":"x","f":"x",)"
                            R"("g":"x","h":"x","i":"x","money":"Accounts"}})";
    const Case cases[] = {
        {R"({"destination": "money", "canvases": {"map": "history", "money": "accounts"}})",
            record("money", {{"map", "history"}, {"money", "accounts"}})},
        {R"({"destination": "twin"})", record("twin")},
        {R"({"destination": "Money"})", record(std::nullopt)},
        {R"({"destination": ""})", record(std::nullopt)},
        {R"({"destination": "abcdefghijklmnopqrstuvwxyzabcdefg"})", record(std::nullopt)},
        {R"({"destination": null, "canvases": {}})", record(std::nullopt)},
        {R"(["money", {"map": "named"}])", record("money", {{"map", "named"}})},
        {R"({"destination": "money", "destination": "twin"})", record(std::nullopt)},
        {R"({"destination": 3})", record(std::nullopt)},
        {R"(not json)", record(std::nullopt)},
        {R"({"destination": "people", "extra": [1, 2]})", record("people")},
        {eleven.c_str(), record("money")},
        {ten.c_str(), record("money", {{"a", "x"}, {"b", "x"}, {"c", "x"}, {"d", "x"}, {"e", "x"}, {"f", "x"},
                                          {"g", "x"}, {"h", "x"}, {"i", "x"}})},
        {"{\"destination\": \"mon\xff\"}", record(std::nullopt)},
    };
    for (const auto& c : cases) EXPECT_EQ(window::restore::decode_navigation(c.text), c.expected) << c.text;
}

class NavFileTest : public test::IsolatedTest {};

TEST_F(NavFileTest, SizeLimitIsFourThousandNinetySixBytes)
{
    auto dir = env.state_home() / "quendry";
    std::filesystem::create_directories(dir);
    std::string body = R"({"destination": "money"})";
    auto padded = [&](std::size_t size) { return body.substr(0, body.size() - 1) + std::string(size - body.size(), ' ') + "}"; };
    test::write_file(dir / "navigation.json", padded(4096));
    EXPECT_EQ(window::restore::load_navigation_file(dir).destination, "money");
    test::write_file(dir / "navigation.json", padded(4097));
    EXPECT_EQ(window::restore::load_navigation_file(dir).destination, std::nullopt);
    EXPECT_EQ(window::restore::load_navigation_file(std::nullopt), NavRecord{});
    EXPECT_EQ(window::restore::load_navigation_file(env.root() / "missing"), NavRecord{});
}

TEST_F(NavFileTest, SavesIndentedPrivateFileThatReadsBack)
{
    auto dir = env.state_home() / "nested" / "quendry";
    auto saved = record("money", {{"money", "accounts"}, {"map", "history"}});
    ASSERT_TRUE(window::restore::save_navigation_file(dir, saved));
    EXPECT_EQ(test::read_file(dir / "navigation.json"),
        "{\n  \"destination\": \"money\",\n  \"canvases\": {\n    \"map\": \"history\",\n    \"money\": \"accounts\"\n  }\n}");
    struct stat info{};
    ASSERT_EQ(stat((dir / "navigation.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(window::restore::load_navigation_file(dir), saved);
    EXPECT_TRUE(window::restore::save_navigation_file(std::nullopt, saved));
}

TEST(Restore, FindDestinationFallsBackToToday)
{
    EXPECT_EQ(window::restore::find_destination(record("money")).id, "money");
    EXPECT_EQ(window::restore::find_destination(record("nowhere")).id, "today");
    EXPECT_EQ(window::restore::find_destination(record(std::nullopt)).id, "today");
}

TEST(Restore, SavedCanvasOnlyFromTheAllowedNames)
{
    auto saved = record("calendar", {{"calendar", "week"}, {"money", "accounts"}, {"people", "groups"}});
    using window::restore::saved_canvas;
    EXPECT_EQ(saved_canvas(saved, "money", window::restore::MONEY_CANVASES), "accounts");
    EXPECT_EQ(saved_canvas(saved, "people", window::restore::PEOPLE_CANVASES), std::nullopt);
    EXPECT_EQ(saved_canvas(saved, "map", window::restore::PLACES_CANVASES), std::nullopt);
    const std::array<std::string_view, 1> week{"week"};
    EXPECT_EQ(saved_canvas(saved, "calendar", week), std::nullopt);
}

TEST(Restore, RecordChangesOnlyWhenSomethingDiffers)
{
    using window::restore::with_canvas;
    using window::restore::with_destination;
    auto base = record("today", {{"money", "overview"}});
    EXPECT_EQ(with_destination(base, "today"), std::nullopt);
    EXPECT_EQ(with_destination(base, "Money"), std::nullopt);
    EXPECT_EQ(with_destination(base, "money")->destination, "money");
    EXPECT_EQ(with_canvas(base, "money", "overview"), std::nullopt);
    EXPECT_EQ(with_canvas(base, "calendar", "week"), std::nullopt);
    EXPECT_EQ(with_canvas(base, "money", ""), std::nullopt);
    auto changed = with_canvas(base, "money", "accounts");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->canvases.at("money"), "accounts");
    EXPECT_EQ(changed->destination, "today");
}
