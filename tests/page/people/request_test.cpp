/*
 * Calls the people request functions directly against a fake API and checks both what they send
 * and how they classify answers. Each call takes a client from new_client, the bearer credential
 * and a cancel token; directory queries are POSTed as JSON built by directory_request_for, and the
 * rest are GETs on paths built from the person id. Failures come back as a PageClientError holding
 * a kind, an API status and text.
 */
#include "core/worker_cancel.hpp"
#include "page/people/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::people {
namespace {

using Kind = api::PageClientError::Kind;

class PeopleRequest : public test::IsolatedTest {
protected:
    // Builds a client on the fake API's address; a failed build is reported through EXPECT_TRUE.
    PeopleClient client() const
    {
        auto made = new_client(api.base_url());
        EXPECT_TRUE(made);
        return *made;
    }
    test::FakeApi api;
    core::SecretString credential {"cred-7"};
};

// Only an http address makes a client; another scheme or an empty address gives none.
TEST_F(PeopleRequest, ClientNeedsAnHttpAddress)
{
    EXPECT_FALSE(new_client("ftp://example.org"));
    EXPECT_FALSE(new_client(""));
}

struct BodyCase {
    ExchangeFilter filter;
    std::optional<std::string> search;
    const char* body;
};

class DirectoryBody : public PeopleRequest, public testing::WithParamInterface<BodyCase> { };

// Members go out in a fixed order; with no search the name prefix is left out, Everyone leaves out
// the exchange list, and quotes in the search are escaped in the JSON.
TEST_P(DirectoryBody, IsPostedWithItsMembersInOrder)
{
    api.script("POST", "/device/people/directory", test::Script {.body = test::api_fixture("people/directory.json")});
    auto page = post_people_directory(
        client(), credential, directory_request_for(GetParam().filter, GetParam().search), core::CancelToken());
    ASSERT_TRUE(page) << page.error().text;
    EXPECT_EQ(page->people.size(), 3u);
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-7");
    EXPECT_EQ(sent->header("content-type"), "application/json");
    EXPECT_EQ(sent->body, GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(PeopleRequest, DirectoryBody,
    testing::Values(
        BodyCase {ExchangeFilter::Everyone, std::nullopt, R"({"sort":"directory","limit":20,"include_totals":true})"},
        BodyCase {ExchangeFilter::Inbound, "Ada \"L\"",
            R"({"display_name_prefix":"Ada \"L\"","exchange":["inbound_only"],"sort":"directory","limit":20,"include_totals":true})"},
        BodyCase {ExchangeFilter::Exchanges, std::nullopt,
            R"({"exchange":["two_way"],"sort":"directory","limit":20,"include_totals":true})"}));

// Negative ids keep their minus sign in the path. The rhythm query string is empty without a
// window and window_days=90 with one.
TEST_F(PeopleRequest, PersonPathsCarryTheIdInDecimal)
{
    EXPECT_EQ(person_card_path(42), "/device/people/42/card");
    EXPECT_EQ(person_card_path(-7), "/device/people/-7/card");
    EXPECT_EQ(person_rhythm_path(42), "/device/people/42/rhythm");

    api.script("GET", "/device/people/-7/card", test::Script {.body = test::api_fixture("people/card.json")});
    auto card = get_person_card(client(), credential, -7, core::CancelToken());
    ASSERT_TRUE(card) << card.error().text;
    EXPECT_EQ(api.last_request()->raw_path, "/device/people/-7/card");
    EXPECT_EQ(api.last_request()->query, "");

    api.script("GET", "/device/people/42/rhythm", test::Script {.body = test::api_fixture("people/rhythm.json")});
    ASSERT_TRUE(get_person_rhythm(client(), credential, 42, std::nullopt, core::CancelToken()));
    EXPECT_EQ(api.last_request()->query, "");
    ASSERT_TRUE(get_person_rhythm(client(), credential, 42, 90, core::CancelToken()));
    EXPECT_EQ(api.last_request()->query, "window_days=90");
    EXPECT_EQ(api.last_request()->header("authorization"), "Bearer cred-7");
}

TEST_F(PeopleRequest, ShapeAndSourcesAreBearerGets)
{
    api.script("GET", "/device/people/shape", test::Script {.body = test::api_fixture("people/shape.json")});
    api.script("GET", "/device/people/sources", test::Script {.body = test::api_fixture("people/sources-array.json")});
    auto shape = get_people_shape(client(), credential, core::CancelToken());
    ASSERT_TRUE(shape) << shape.error().text;
    EXPECT_EQ(shape->trend.size(), 4u);
    auto sources = get_people_sources(client(), credential, core::CancelToken());
    ASSERT_TRUE(sources) << sources.error().text;
    EXPECT_EQ(sources->sources.size(), 2u);
    for (const auto& sent : api.requests()) {
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.header("authorization"), "Bearer cred-7");
    }
}

struct StatusCase {
    int status;
    std::string body;
    Kind kind;
    std::uint16_t api_status;
    std::string text;
};

class CardStatus : public PeopleRequest, public testing::WithParamInterface<StatusCase> { };

// The API status and text are checked only for Api errors; SignedOut and Malformed come with
// status 0.
TEST_P(CardStatus, IsClassified)
{
    const auto& c = GetParam();
    api.script("GET", "/device/people/5/card", test::Script {.status = c.status, .body = c.body});
    auto card = get_person_card(client(), credential, 5, core::CancelToken());
    ASSERT_FALSE(card);
    EXPECT_EQ(card.error().kind, c.kind);
    EXPECT_EQ(card.error().status, c.api_status);
    if (c.kind == Kind::Api) {
        EXPECT_EQ(card.error().text, c.text);
    }
}

// A 404 carries the text of its error body, an empty 500 body gives unknown error, a 401 is
// SignedOut, and a 200 holding an array or a numeric label is Malformed.
INSTANTIATE_TEST_SUITE_P(PeopleRequest, CardStatus,
    testing::Values(StatusCase {404, test::api_fixture("people/error-gone.json"), Kind::Api, 404, "person not found"},
        StatusCase {500, "", Kind::Api, 500, "unknown error"}, StatusCase {401, "{}", Kind::SignedOut, 0, ""},
        StatusCase {200, "[]", Kind::Malformed, 0, ""},
        StatusCase {200, R"({"labels":{"a":1}})", Kind::Malformed, 0, ""}));

// A connection to loopback port 1 that cannot be made is classified as Network, not Api.
TEST_F(PeopleRequest, UnreachableServerIsANetworkError)
{
    auto dead = new_client("http://127.0.0.1:1");
    ASSERT_TRUE(dead);
    auto shape = get_people_shape(*dead, credential, core::CancelToken());
    ASSERT_FALSE(shape);
    EXPECT_EQ(shape.error().kind, Kind::Network);
}

} // namespace
} // namespace quendry::page::people
