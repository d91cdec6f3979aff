#include "core/record/codec.hpp"
#include "page/sources/landing.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::sources {
namespace {

const LocalDateTime NOW {2026, 12, 13, 12, 0};

SourceRows fixture(const char* name)
{
    auto rows = core::record::decode<SourceRows>(test::api_fixture(std::string("sources/") + name));
    EXPECT_TRUE(rows);
    return rows.value_or(SourceRows {});
}

struct LandingCase {
    const char* name;
    FetchStatus status;
    std::optional<SourceRows> rows;
    LandingState state;
    const char* child;
};

class Landing : public ::testing::TestWithParam<LandingCase> { };

TEST_P(Landing, StateAndStackChild)
{
    const auto& c = GetParam();
    auto state = landing_state(c.status, c.rows);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(landing_child(state, c.rows.has_value()), c.child);
}

const SourceRows ONE_LINKED {{.provider = "oura", .connected = true}};
const SourceRows NONE_LINKED {{.provider = "oura", .available = true}};

INSTANTIATE_TEST_SUITE_P(Cases, Landing,
    ::testing::Values(LandingCase {"first", FetchStatus::NotLoaded, {}, LandingState::Loading, "loading"},
        LandingCase {"loaded", FetchStatus::Loaded, ONE_LINKED, LandingState::Loaded, "loaded"},
        LandingCase {"refreshing", FetchStatus::Refreshing, ONE_LINKED, LandingState::Loaded, "loaded"},
        LandingCase {"none_linked", FetchStatus::Loaded, NONE_LINKED, LandingState::GetConnected, "get_connected"},
        LandingCase {"empty", FetchStatus::Loaded, SourceRows {}, LandingState::GetConnected, "get_connected"},
        LandingCase {"stale", FetchStatus::Failed, ONE_LINKED, LandingState::Error, "loaded"},
        LandingCase {"failed_first", FetchStatus::Failed, {}, LandingState::Error, "error"},
        LandingCase {"idle_with_rows", FetchStatus::NotLoaded, ONE_LINKED, LandingState::Loading, "loading"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Notices, FromStatusRowsAndConnectivity)
{
    using enum NoticeState;
    EXPECT_EQ(notice_state({FetchStatus::NotLoaded, false, Connectivity::Fine}), Checking);
    EXPECT_EQ(notice_state({FetchStatus::NotLoaded, true, Connectivity::Fine}), None);
    EXPECT_EQ(notice_state({FetchStatus::Failed, true, Connectivity::Offline}), Stale);
    EXPECT_EQ(notice_state({FetchStatus::Failed, false, Connectivity::Offline}), Offline);
    EXPECT_EQ(notice_state({FetchStatus::Failed, false, Connectivity::Failed}), Failed);
    EXPECT_EQ(notice_state({FetchStatus::Failed, false, Connectivity::Fine}), Failed);
    EXPECT_EQ(notice_state({FetchStatus::Refreshing, false, Connectivity::Fine}), None);

    EXPECT_EQ(inventory_notice(Offline),
        (Banner {"You're offline, so this list can't show which sources are connected.", "Try again"}));
    EXPECT_EQ(inventory_notice(Failed), (Banner {"Couldn't check which sources are connected.", "Try again"}));
    EXPECT_EQ(inventory_notice(Stale),
        (Banner {"Showing your last update. Couldn't refresh — try Refresh above.", std::nullopt}));
    EXPECT_FALSE(inventory_notice(Checking));
    EXPECT_FALSE(inventory_notice(None));

    EXPECT_EQ(
        root_banner(LandingState::Error, true), "Showing your last update. Couldn't refresh — try Refresh above.");
    EXPECT_EQ(root_banner(LandingState::Error, false), "Couldn't refresh — try Refresh above.");
    EXPECT_FALSE(root_banner(LandingState::Loaded, true));
    EXPECT_FALSE(root_banner(LandingState::Loading, false));
}

class ConnectedRows : public test::IsolatedTest {
protected:
    void SetUp() override { env.set("TZ", "UTC"); }
};

TEST_F(ConnectedRows, AttentionThenQuietThenByLabel)
{
    auto rows = connected_rows(fixture("connectors-attention.json"), NOW);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (ConnectedRow {"gmail", "Gmail", "Needs attention · since 3 days ago", true}));
    EXPECT_EQ(rows[1], (ConnectedRow {"oura", "Oura", "Quiet · last synced 12 days ago", true}));
    EXPECT_EQ(rows[2], (ConnectedRow {"strava", "Strava", "Synced today", true}));
    // Not in the catalogue: its key capitalised, and nothing to open.
    EXPECT_EQ(rows[3], (ConnectedRow {"whoop_band", "Whoop_band", "Synced today", false}));
}

TEST_F(ConnectedRows, OnlyLinkedRowsAndLabelsCaseBlind)
{
    SourceRows rows {{.provider = "zoo", .connected = true}, {.provider = "spotify"},
        {.provider = "apple_music", .connected = true}, {.provider = "bluesky", .connected = true}};
    auto shown = connected_rows(rows, NOW);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Apple Music");
    EXPECT_EQ(shown[1].title, "Bluesky");
    EXPECT_EQ(shown[2].title, "Zoo");
}

TEST(AvailableCaption, CountsOfferedButNotLinked)
{
    EXPECT_EQ(available_caption(std::nullopt), "No more sources are available to connect right now.");
    EXPECT_EQ(
        available_caption(fixture("connectors-empty.json")), "No more sources are available to connect right now.");
    EXPECT_EQ(available_caption(SourceRows {
                  {.provider = "a", .available = true}, {.provider = "b", .available = true, .connected = true}}),
        "1 more source is available to connect from the web.");
    EXPECT_EQ(
        available_caption(fixture("connectors-healthy.json")), "2 more sources are available to connect from the web.");
}

std::vector<std::string> texts(const std::vector<common::Prompt>& prompts)
{
    std::vector<std::string> out;
    for (const auto& p : prompts)
        out.push_back(p.text());
    return out;
}

TEST(AskPrompts, OwnQuestionsThenFallbacks)
{
    auto attention = fixture("connectors-attention.json");
    EXPECT_EQ(texts(ask_prompts(LandingState::Loaded, attention)),
        (std::vector<std::string> {"Gmail needs attention. What have I stopped seeing since it dropped?",
            "Oura has gone quiet. Is that the source or me?",
            "I have 4 sources linked. Which ones tell you the most about me?"}));
    auto healthy = fixture("connectors-healthy.json");
    EXPECT_EQ(texts(ask_prompts(LandingState::Loaded, healthy)),
        (std::vector<std::string> {
            "What can you see from my connected sources?", "Where are the gaps in what you know?"}));
    // A failed refresh keeps the list but offers no prompts of the page's own.
    EXPECT_EQ(ask_prompts(LandingState::Error, attention).size(), 2u);
}

} // namespace
} // namespace quendry::page::sources
