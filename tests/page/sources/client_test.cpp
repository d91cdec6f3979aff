#include "core/record/codec.hpp"
#include "core/worker_cancel.hpp"
#include "page/sources/client.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::sources {
namespace {

using Kind = api::PageClientError::Kind;

TEST(SourceRowDecode, OnlyProviderLeavesEveryFlagOff)
{
    auto rows = core::record::decode<SourceRows>(R"([{"provider":"oura"}])");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0], SourceRow {.provider = "oura"});
}

TEST(SourceRowDecode, KeepsTimesAsReceived)
{
    auto rows = core::record::decode<SourceRows>(test::api_fixture("sources/connectors-attention.json"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4u);
    const auto& gmail = (*rows)[2];
    EXPECT_EQ(gmail.needs_attention_since, "2026-12-10T09:00:00Z");
    EXPECT_EQ(gmail.instances, 3u);
    EXPECT_TRUE((*rows)[1].quiet);
}

struct DecodeCase {
    const char* name;
    const char* body;
    bool decodes;
};

class SourceRowsBody : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(SourceRowsBody, DecodesOrRefusesTheWholeAnswer)
{
    EXPECT_EQ(core::record::decode<SourceRows>(GetParam().body).has_value(), GetParam().decodes) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceRowsBody,
    ::testing::Values(DecodeCase {"empty", "[]", true}, DecodeCase {"spaces", " [ ] \n", true},
        DecodeCase {"keys_any_order_unknown_skipped", R"([{"zzz":[1,{"a":2}],"connected":true,"provider":"x"}])", true},
        DecodeCase {"null_times", R"([{"provider":"x","connected_at":null,"last_synced_at":null,
            "needs_attention_since":null}])",
            true},
        DecodeCase {"largest_instances", R"([{"provider":"x","instances":4294967295}])", true},
        DecodeCase {"no_provider", R"([{"connected":true}])", false},
        DecodeCase {"null_instances", R"([{"provider":"x","instances":null}])", false},
        DecodeCase {"null_connected", R"([{"provider":"x","connected":null}])", false},
        DecodeCase {"negative_instances", R"([{"provider":"x","instances":-1}])", false},
        DecodeCase {"fractional_instances", R"([{"provider":"x","instances":2.5}])", false},
        DecodeCase {"float_form_instances", R"([{"provider":"x","instances":2.0}])", false},
        DecodeCase {"too_many_instances", R"([{"provider":"x","instances":4294967296}])", false},
        DecodeCase {"duplicate_key", R"([{"provider":"x","quiet":true,"quiet":false}])", false},
        DecodeCase {"object", R"({"provider":"x"})", false}, DecodeCase {"string", R"("x")", false},
        DecodeCase {"trailing", R"([] x)", false},
        DecodeCase {"number_time", R"([{"provider":"x","last_synced_at":3}])", false}),
    [](const auto& info) { return std::string(info.param.name); });

class ConnectorsRequest : public test::IsolatedTest {
protected:
    ConnectorsOutcome get(int status, std::string body)
    {
        api.script("GET", "/device/connectors", test::Script {.status = status, .body = std::move(body)});
        auto client = new_client(api.base_url());
        EXPECT_TRUE(client);
        return get_connectors(*client, core::SecretString("cred-7"), core::CancelToken());
    }
    test::FakeApi api;
};

TEST_F(ConnectorsRequest, SendsBearerGetAndReadsTheRows)
{
    auto outcome = get(200, test::api_fixture("sources/connectors-healthy.json"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->size(), 4u);
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->raw_path, "/device/connectors");
    EXPECT_EQ(sent->query, "");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-7");
}

TEST_F(ConnectorsRequest, EmptyAccountIsAnEmptyList)
{
    auto outcome = get(200, test::api_fixture("sources/connectors-empty.json"));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->empty());
}

struct FailureCase {
    const char* name;
    int status;
    const char* body;
    Kind kind;
    std::uint16_t api_status;
    const char* text;
};

class ConnectorsFailure : public ConnectorsRequest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(ConnectorsFailure, BecomesOneOfTheFourCases)
{
    const auto& c = GetParam();
    auto outcome = get(c.status, c.body);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, c.kind);
    EXPECT_EQ(outcome.error().status, c.api_status);
    if (c.text) {
        EXPECT_EQ(outcome.error().text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectorsFailure,
    ::testing::Values(FailureCase {"signed_out", 401, R"({"detail":"revoked"})", Kind::SignedOut, 0, nullptr},
        FailureCase {"signed_out_any_body", 401, "<html>", Kind::SignedOut, 0, nullptr},
        FailureCase {"empty_detail", 500, R"({"detail":""})", Kind::Api, 500, "unknown error"},
        FailureCase {"detail", 503, R"({"detail":"Maintenance"})", Kind::Api, 503, "Maintenance"},
        FailureCase {"html_error", 502, "<html>", Kind::Api, 502, "unknown error"},
        FailureCase {"duplicate_key", 200, R"([{"provider":"oura","connected":true,"connected":false}])",
            Kind::Malformed, 0, nullptr},
        FailureCase {"object_answer", 200, R"({"rows":[]})", Kind::Malformed, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectorsRequest, DuplicateKeyFixtureIsMalformed)
{
    auto outcome = get(200, test::api_fixture("sources/connectors-duplicate-key.json"));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, Kind::Malformed);
}

TEST(ConnectorsNetwork, ClosedPortIsANetworkFailure)
{
    std::string base;
    {
        test::FakeApi gone;
        base = gone.base_url();
    }
    auto client = new_client(base);
    ASSERT_TRUE(client);
    auto outcome = get_connectors(*client, core::SecretString("c"), core::CancelToken());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, Kind::Network);
}

TEST(SourcesClient, RefusesAnAddressThatIsNoHttpUrl)
{
    EXPECT_FALSE(new_client(""));
    EXPECT_FALSE(new_client("ftp://example.org"));
}

} // namespace
} // namespace quendry::page::sources
