#include "app/analytics/choice.hpp"
#include "app/analytics/event.hpp"
#include "app/analytics/ping.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace quendry;
using namespace std::chrono_literals;
using app::analytics::PingStart;
using quendry::test::read_file;
using quendry::test::write_file;

namespace {

// The 36-character lowercase text of a random (version 4) UUID.
bool is_uuid_v4(std::string_view text)
{
    if (text.size() != 36 || text[14] != '4' || std::string_view("89ab").find(text[19]) == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return false;
        if (!dash && std::string_view("0123456789abcdef").find(text[i]) == std::string_view::npos) return false;
    }
    return true;
}

class AnalyticsTest : public quendry::test::IsolatedTest {
protected:
    AnalyticsTest()
    {
        env.set(app::analytics::TOKEN_VARIABLE, TOKEN);
        std::filesystem::create_directories(dir);
    }

    std::filesystem::path dir = env.config_home() / "quendry";
    std::filesystem::path file = dir / "analytics.json";
    static constexpr const char* TOKEN = "phc_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";
};

} // namespace

TEST_F(AnalyticsTest, AnythingWrongWithTheFileReadsAsNotAllowed)
{
    const char* contents[] = {
        R"({"allowed":true})",
        R"({"anonymous_id":"x"})",
        R"({"allowed":"yes","anonymous_id":"x"})",
        R"({"allowed":true,"allowed":true,"anonymous_id":"x"})",
        "not json",
        "",
    };
    EXPECT_EQ(app::analytics::load_choice(), app::analytics::Choice {});
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        write_file(file, text);
        EXPECT_EQ(app::analytics::load_choice(), app::analytics::Choice {});
    }
    write_file(file, R"({"anonymous_id":"abc","allowed":true,"extra":1})");
    EXPECT_EQ(app::analytics::load_choice(), (app::analytics::Choice {true, "abc"}));
}

TEST_F(AnalyticsTest, SwitchingOnMakesAnIdAndSwitchingOffForgetsIt)
{
    ASSERT_TRUE(app::analytics::set_allowed(true));
    auto first = app::analytics::load_choice();
    EXPECT_TRUE(first.allowed);
    EXPECT_TRUE(is_uuid_v4(first.anonymous_id)) << first.anonymous_id;
    EXPECT_EQ(read_file(file), R"({"allowed":true,"anonymous_id":")" + first.anonymous_id + R"("})");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(app::analytics::set_allowed(true));
    EXPECT_EQ(app::analytics::load_choice(), first);

    ASSERT_TRUE(app::analytics::set_allowed(false));
    EXPECT_EQ(read_file(file), R"({"allowed":false,"anonymous_id":""})");

    ASSERT_TRUE(app::analytics::set_allowed(true));
    auto again = app::analytics::load_choice();
    EXPECT_TRUE(is_uuid_v4(again.anonymous_id));
    EXPECT_NE(again.anonymous_id, first.anonymous_id);
}

TEST_F(AnalyticsTest, SavingFailsWithoutAConfigurationDirectory)
{
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    EXPECT_FALSE(app::analytics::set_allowed(true));
}

TEST_F(AnalyticsTest, TheTokenMustCarryTheProjectPrefix)
{
    struct Case {
        std::optional<std::string> value;
        std::optional<std::string> token;
    };
    const Case cases[] = {
        // The test build carries no token of its own.
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {TOKEN, TOKEN},
        {"phx_0123", std::nullopt},
        {" phc_0123", std::nullopt},
        {"phc_\xff", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        env.set(app::analytics::TOKEN_VARIABLE, c.value);
        EXPECT_EQ(app::analytics::project_token(), c.token);
        EXPECT_EQ(app::analytics::is_configured(), c.token.has_value());
    }
}

TEST_F(AnalyticsTest, TheEventCarriesOnlyTheIdAndFixedTextsInKeyOrder)
{
    auto body = core::record::encode_compact(app::analytics::build_event(TOKEN, "anon-1"));
    auto event = nlohmann::ordered_json::parse(body);
    auto keys_of = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> keys;
        for (const auto& item : object.items())
            keys.push_back(item.key());
        return keys;
    };
    auto top = keys_of(event);
    auto inner = keys_of(event["properties"]);
    EXPECT_TRUE(std::ranges::is_sorted(top)) << body;
    EXPECT_TRUE(std::ranges::is_sorted(inner)) << body;
    EXPECT_EQ(top, (std::vector<std::string> {"api_key", "event", "properties"}));
    EXPECT_EQ(inner.size(), 8u);

    auto session = event["properties"]["$session_id"].get<std::string>();
    EXPECT_TRUE(is_uuid_v4(session));
    event["properties"].erase("$session_id");
    EXPECT_EQ(event,
        nlohmann::ordered_json::parse(R"({"api_key":")" + std::string(TOKEN)
            + R"(","event":"app opened","properties":{)"
              R"("$geoip_disable":true,"$process_person_profile":false,"analytics_source":"quendry-linux",)"
              R"("app_version":"1.9.26","distinct_id":"anon-1","environment":"production","platform":"linux"}})"));
    // Compact: exactly what a compact writer makes of it.
    EXPECT_EQ(nlohmann::ordered_json::parse(body).dump(), body);

    auto other = app::analytics::build_event(TOKEN, "anon-1");
    EXPECT_NE(other.properties.session_id, session);
}

TEST_F(AnalyticsTest, OneEventPerProcessAndNoneWhenNotAllowed)
{
    quendry::test::FakeApi fake;
    fake.script("POST", "/i/v0/e/", {.status = 200});
    std::atomic<bool> sent {false};
    auto start = [&] { return app::analytics::start_activity_ping_with(fake.base_url(), sent); };

    EXPECT_EQ(start(), PingStart::NotAllowed);
    write_file(file, R"({"allowed":true,"anonymous_id":""})");
    EXPECT_EQ(start(), PingStart::NotAllowed);
    ASSERT_TRUE(app::analytics::save_choice_in(dir, true));
    env.set(app::analytics::TOKEN_VARIABLE, "");
    EXPECT_EQ(start(), PingStart::NotConfigured);
    env.set(app::analytics::TOKEN_VARIABLE, TOKEN);
    EXPECT_EQ(app::analytics::start_activity_ping_with(std::nullopt, sent), PingStart::NotConfigured);
    EXPECT_FALSE(sent.load());

    EXPECT_EQ(start(), PingStart::Started);
    EXPECT_EQ(start(), PingStart::AlreadySent);
    ASSERT_TRUE(fake.wait_for_requests(1, 30s));
    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].raw_path, "/i/v0/e/");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_FALSE(requests[0].header("authorization"));
    auto event = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(event["api_key"], TOKEN);
    EXPECT_EQ(event["properties"]["distinct_id"], app::analytics::load_choice().anonymous_id);
}

TEST_F(AnalyticsTest, SwitchedOffBeforeTheThreadLooksSendsNothing)
{
    quendry::test::FakeApi fake;
    fake.script("POST", "/i/v0/e/", {.status = 200});
    ASSERT_TRUE(app::analytics::save_choice_in(dir, true));
    auto id = app::analytics::load_choice().anonymous_id;
    ASSERT_TRUE(app::analytics::save_choice_in(dir, false));
    EXPECT_FALSE(app::analytics::send_if_still_allowed(fake.base_url(), TOKEN, id));
    ASSERT_TRUE(app::analytics::save_choice_in(dir, true));
    EXPECT_TRUE(app::analytics::send_if_still_allowed(fake.base_url(), TOKEN, id));
    EXPECT_EQ(fake.requests().size(), 1u);
}
