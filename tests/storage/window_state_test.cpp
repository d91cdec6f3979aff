#include "storage/desktop.hpp"
#include "storage/navigation.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendry;
using quendry::test::read_file;
using quendry::test::write_file;

namespace {

class WindowStateTest : public quendry::test::IsolatedTest {
protected:
    std::filesystem::path state = env.state_home() / "quendry";
    std::filesystem::path config = env.config_home() / "quendry";

    storage::NavRecord nav_from(std::string_view content)
    {
        std::filesystem::create_directories(state);
        write_file(state / "navigation.json", content);
        return storage::load_navigation_file(state);
    }
    storage::DesktopPrefs prefs_from(std::string_view content)
    {
        std::filesystem::create_directories(config);
        write_file(config / "desktop.json", content);
        return storage::read_desktop_prefs(config);
    }
};

// Ten valid canvases; `extra` members are added after them.
std::string canvases_json(int count, std::string_view extra = {})
{
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        if (i) text += ",";
        text += "\"" + std::string(1, static_cast<char>('a' + i)) + "page\":\"view\"";
    }
    text += extra;
    return text + "}";
}

} // namespace

TEST_F(WindowStateTest, NavigationSizeLimit)
{
    std::string valid = R"({"destination":"money"})";
    auto padded = [&](std::size_t size) { return valid + std::string(size - valid.size(), ' '); };
    EXPECT_EQ(nav_from(padded(4096)).destination, "money");
    EXPECT_EQ(nav_from(padded(4097)).destination, std::nullopt);
    EXPECT_EQ(nav_from(padded(100000)).destination, std::nullopt);
}

TEST_F(WindowStateTest, NavigationValidation)
{
    struct Case {
        const char* what;
        const char* content;
        std::optional<std::string> destination;
        std::size_t canvases;
    };
    const std::string eleven = R"({"destination":"map","canvases":)" + canvases_json(11) + "}";
    const std::string ten_one_bad
        = R"({"destination":"map","canvases":)" + canvases_json(9, R"(,"money":"Accounts")") + "}";
    const std::string ten = R"({"canvases":)" + canvases_json(10) + "}";
    const Case cases[] = {
        {"capital letter", R"({"destination":"Money"})", std::nullopt, 0},
        {"empty destination", R"({"destination":""})", std::nullopt, 0},
        {"33 letters", R"({"destination":"abcdefghijklmnopqrstuvwxyzabcdefg"})", std::nullopt, 0},
        {"32 letters", R"({"destination":"abcdefghijklmnopqrstuvwxyzabcdef"})", "abcdefghijklmnopqrstuvwxyzabcdef", 0},
        {"only a destination", R"({"destination":"twin"})", "twin", 0},
        {"eleven canvases dropped whole", eleven.c_str(), "map", 0},
        {"ten canvases with one bad value", ten_one_bad.c_str(), "map", 9},
        {"ten canvases", ten.c_str(), std::nullopt, 10},
        {"array form", R"(["money",{"map":"history"}])", "money", 1},
        {"null destination", R"({"destination":null,"canvases":{"map":"history"}})", std::nullopt, 1},
        {"key given twice", R"({"destination":"money","destination":"map"})", std::nullopt, 0},
        {"unknown members", R"({"destination":"money","zoom":{"a":[1]}})", "money", 0},
        {"wrong type", R"({"destination":7,"canvases":{"map":"history"}})", std::nullopt, 0},
        {"not JSON", R"({"destination":)", std::nullopt, 0},
        {"not UTF-8", "{\"destination\":\"m\xff\"}", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto record = nav_from(c.content);
        EXPECT_EQ(record.destination, c.destination) << c.what;
        EXPECT_EQ(record.canvases.size(), c.canvases) << c.what;
    }
    EXPECT_EQ(storage::load_navigation_file(std::nullopt), storage::NavRecord {});
}

TEST_F(WindowStateTest, NavigationIsWrittenIndented)
{
    storage::NavRecord record {"money", {{"money", "accounts"}, {"map", "history"}}};
    ASSERT_TRUE(storage::save_navigation_file(state, record));
    EXPECT_EQ(read_file(state / "navigation.json"),
        "{\n"
        "  \"destination\": \"money\",\n"
        "  \"canvases\": {\n"
        "    \"map\": \"history\",\n"
        "    \"money\": \"accounts\"\n"
        "  }\n"
        "}");
    struct stat st {};
    ASSERT_EQ(::stat((state / "navigation.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(storage::load_navigation_file(state), record);

    ASSERT_TRUE(storage::save_navigation_file(state, {}));
    EXPECT_EQ(read_file(state / "navigation.json"), "{\n  \"destination\": null,\n  \"canvases\": {}\n}");
    // No directory: nothing to do, and that is no failure.
    EXPECT_TRUE(storage::save_navigation_file(std::nullopt, record));
}

TEST_F(WindowStateTest, DesktopPrefs)
{
    auto only_keep = prefs_from(R"({"keep_running":true})");
    EXPECT_EQ(only_keep, (storage::DesktopPrefs {.keep_running = true}));
    EXPECT_EQ(prefs_from(R"({"keep_running":"yes","notifications":true})"), storage::DesktopPrefs {});
    EXPECT_EQ(prefs_from(R"({"notifications":true,"notifications":true})"), storage::DesktopPrefs {});
    EXPECT_EQ(prefs_from(R"([true,true])"), (storage::DesktopPrefs {.keep_running = true, .notifications = true}));
    EXPECT_EQ(prefs_from(R"({"keep_running":null})"), storage::DesktopPrefs {});

    storage::DesktopPrefs prefs {.notifications = true, .background_notice_shown = true};
    ASSERT_TRUE(storage::save_desktop_prefs(prefs));
    EXPECT_EQ(read_file(config / "desktop.json"),
        "{\n"
        "  \"keep_running\": false,\n"
        "  \"notifications\": true,\n"
        "  \"launch_at_login\": false,\n"
        "  \"background_explained\": false,\n"
        "  \"background_notice_shown\": true\n"
        "}");
    EXPECT_EQ(storage::load_desktop_prefs(), prefs);
}

TEST_F(WindowStateTest, DesktopPrefsWithoutAConfigDirectory)
{
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    auto saved = storage::save_desktop_prefs({.keep_running = true});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, storage::IoErrorKind::NotFound);
    EXPECT_EQ(saved.error().message, "no XDG config directory could be resolved");
    EXPECT_EQ(storage::load_desktop_prefs(), storage::DesktopPrefs {});
}
