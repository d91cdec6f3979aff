/*
 * Tests get_places_overview against a scripted FakeApi. It checks the request sent, the split of a
 * good answer into four per-section results driven by its "unavailable" list, and the mapping of
 * each failed response to one error copied into all four sections. It also checks that cancelling
 * ends a stalled request and that new_client refuses a text that is no HTTP URL. Every request
 * goes through the get helper, which scripts one answer and always sends request id 7 with the
 * credential "cred-123".
 */
#include "core/worker_cancel.hpp"
#include "page/places/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::places {
namespace {

using Kind = api::PageClientError::Kind;

class PlacesRequest : public test::IsolatedTest {
protected:
    PlacesMessage get(int status, std::string body)
    {
        // Each call re-scripts the single overview route, so the last script set decides the
        // answer.
        api.script("GET", "/device/places/overview", test::Script {.status = status, .body = std::move(body)});
        auto client = new_client(api.base_url());
        EXPECT_TRUE(client);
        return get_places_overview(*client, core::SecretString("cred-123"), 7, core::CancelToken());
    }
    test::FakeApi api;
};

TEST_F(PlacesRequest, SendsBearerGetWithoutQuery)
{
    auto message = get(200, test::api_fixture("places/full.json"));
    // The request id passed in comes back unchanged on the message, so a caller can match answers
    // to the requests that produced them.
    EXPECT_EQ(message.request, 7u);
    EXPECT_TRUE(message.ranked && message.years && message.statistics && message.mine);
    EXPECT_EQ(message.generated_at, "2026-12-13T08:00:00Z");
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->raw_path, "/device/places/overview");
    EXPECT_EQ(sent->query, "");
    // The credential is sent as a bearer token in the authorization header.
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-123");
}

// Which sections of a good answer arrive: r(anked), y(ears), s(tatistics), m(ine).
struct SplitCase {
    const char* fixture;
    const char* arrived;
};

class PlacesSplit : public PlacesRequest, public ::testing::WithParamInterface<SplitCase> { };

TEST_P(PlacesSplit, UnlistedAndPresentSectionsArrive)
{
    // Each section that arrived adds its letter, in the fixed order r, y, s, m.
    auto message = get(200, test::api_fixture(GetParam().fixture));
    std::string arrived;
    if (message.ranked) arrived += 'r';
    if (message.years) arrived += 'y';
    if (message.statistics) arrived += 's';
    if (message.mine) arrived += 'm';
    EXPECT_EQ(arrived, GetParam().arrived);
    // A section the server lists as unavailable arrives as an Unavailable error whose text is the
    // section name.
    if (!message.years) {
        EXPECT_EQ(message.years.error().kind, Kind::Unavailable);
        EXPECT_EQ(message.years.error().text, "years");
    }
}

// The no-tracking fixture still delivers all four sections, so no tracking is not reported as a
// failure here.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesSplit,
    ::testing::Values(SplitCase {"places/full.json", "rysm"}, SplitCase {"places/ranked-only.json", "r"},
        SplitCase {"places/mine-only.json", "m"}, SplitCase {"places/unavailable-ranked.json", "ysm"},
        SplitCase {"places/unavailable-years.json", "rsm"}, SplitCase {"places/unavailable-statistics.json", "rym"},
        SplitCase {"places/unavailable-mine.json", "rys"}, SplitCase {"places/no-tracking.json", "rysm"}));

TEST(PlacesSplitOverview, NamesCompareByteForByteAndUnknownNamesAreIgnored)
{
    PlacesOverview overview;
    overview.ranked = RankedSection {};
    overview.years = YearsSection {};
    overview.statistics = StatisticsSection {};
    overview.mine = std::vector<NamedPlace> {};
    // Names match byte for byte: "Ranked" and "years " match nothing, "weather" is not a section,
    // and only "mine" marks a section unavailable.
    overview.unavailable = {"Ranked", "years ", "weather", "mine"};
    auto message = split_overview(std::move(overview), 3);
    EXPECT_TRUE(message.ranked);
    EXPECT_TRUE(message.years);
    EXPECT_TRUE(message.statistics);
    ASSERT_FALSE(message.mine);
    EXPECT_EQ(message.mine.error(), SectionError::unavailable("mine"));
    EXPECT_EQ(message.request, 3u);
}

TEST(PlacesSplitOverview, AnEmptyAnswerHasEverySectionUnavailable)
{
    // A section that is simply absent is also reported as Unavailable, named by its section.
    auto message = split_overview(PlacesOverview {}, 1);
    EXPECT_EQ(message.ranked.error().text, "ranked");
    EXPECT_EQ(message.years.error().text, "years");
    EXPECT_EQ(message.statistics.error().text, "statistics");
    EXPECT_EQ(message.mine.error().text, "mine");
}

struct StatusCase {
    int status;
    const char* body;
    Kind kind;
    std::uint16_t api_status;
    const char* text;
};

class PlacesStatus : public PlacesRequest, public ::testing::WithParamInterface<StatusCase> { };

// When the whole request fails, one error is copied to all four sections and generated_at stays
// empty.
TEST_P(PlacesStatus, EverySectionCarriesTheError)
{
    const auto& c = GetParam();
    auto message = get(c.status, c.body);
    ASSERT_FALSE(message.ranked);
    EXPECT_EQ(message.ranked.error().kind, c.kind);
    if (c.kind == Kind::Api) {
        EXPECT_EQ(message.ranked.error().status, c.api_status);
    }
    if (c.text) {
        EXPECT_EQ(message.ranked.error().text, c.text);
    }
    EXPECT_EQ(message.years.error(), message.ranked.error());
    EXPECT_EQ(message.statistics.error(), message.ranked.error());
    EXPECT_EQ(message.mine.error(), message.ranked.error());
    EXPECT_EQ(message.generated_at, "");
}

// A 429 maps to RateLimited and a 401 to SignedOut. Any other failing status maps to Api and keeps
// the status. The text comes from "detail", or is "unknown error" when the body is empty or not
// JSON. A 200 whose body fails to decode is Malformed, so one bad field fails the whole answer.
INSTANTIATE_TEST_SUITE_P(Cases, PlacesStatus,
    ::testing::Values(StatusCase {429, R"({"detail":"slow down"})", Kind::RateLimited, 0, "slow down"},
        StatusCase {429, "", Kind::RateLimited, 0, "unknown error"},
        StatusCase {401, R"({"detail":"revoked"})", Kind::SignedOut, 0, nullptr},
        StatusCase {422, R"({"detail":"bad"})", Kind::Api, 422, "bad"},
        StatusCase {500, "<html><body>Bad gateway</body></html>", Kind::Api, 500, "unknown error"},
        StatusCase {200, R"({"ranked":{"places":[{"visits":-1}]}})", Kind::Malformed, 0, nullptr},
        StatusCase {200, "", Kind::Malformed, 0, nullptr}));

TEST_F(PlacesRequest, AStalledAnswerEndsWhenTheJobIsCancelled)
{
    api.script("GET", "/device/places/overview", test::Script {.stall = true});
    auto client = new_client(api.base_url());
    ASSERT_TRUE(client);
    core::CancelSignal signal;
    // The cancel signal fires once the request reaches the fake server, so cancelling happens
    // while the answer is stalled.
    api.on_request([&](const test::RecordedRequest&) { signal.fire(); });
    auto message = get_places_overview(*client, core::SecretString("c"), 2, signal.token());
    EXPECT_FALSE(message.ranked);
    EXPECT_EQ(message.ranked.error().kind, Kind::Network);
    // Releasing the stalls lets the fake server's stalled handler finish before the fixture is
    // torn down.
    api.release_stalls();
}

TEST(PlacesClient, RefusesAnAddressThatIsNoHttpUrl)
{
    // Both a malformed address and an empty one give no client.
    EXPECT_FALSE(new_client("not a url"));
    EXPECT_FALSE(new_client(""));
}

} // namespace
} // namespace quendry::page::places
