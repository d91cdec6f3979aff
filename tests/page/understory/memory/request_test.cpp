#include "core/worker_cancel.hpp"
#include "page/understory/memory/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quendry::page::understory::memory {
namespace {

using Kind = api::PageClientError::Kind;
const std::string SEARCH = "/device/retrieval/memories/search";
const std::string EVIDENCE = "/device/retrieval/memories/evidence";

class MemoryRequest : public test::IsolatedTest {
protected:
    RecallClient client()
    {
        auto made = new_recall_client(api.base_url());
        EXPECT_TRUE(made);
        return *made;
    }
    MemorySearchMessage search(const std::string& text)
    {
        return post_memory_search(client(), core::SecretString("cred-9"), text, 7, core::CancelToken());
    }
    MemoryEvidenceMessage evidence(const std::string& ref)
    {
        return post_memory_evidence(client(), core::SecretString("cred-9"), ref, 8, core::CancelToken());
    }
    test::FakeApi api;
};

TEST_F(MemoryRequest, SearchPostsTheQueryAsTypedWithTheBearer)
{
    api.script("POST", SEARCH, {.body = test::api_fixture("understory/memory/search-hits.json")});
    auto message = search("  swim ");
    EXPECT_EQ(message.request, 7u);
    ASSERT_TRUE(message.outcome);
    EXPECT_EQ(message.outcome->hits.size(), 3u);
    EXPECT_EQ(message.outcome->searched, 214);
    EXPECT_EQ(message.outcome->hits[2].ref, "");
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->raw_path, SEARCH);
    EXPECT_EQ(sent->query, "");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-9");
    EXPECT_EQ(sent->header("content-type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(sent->body), nlohmann::json({{"text", "  swim "}}));
}

TEST_F(MemoryRequest, EvidencePostsTheReferenceUnchangedEvenWhenEmpty)
{
    api.script("POST", EVIDENCE, {.body = test::api_fixture("understory/memory/evidence-shortened.json")});
    for (std::string ref : {"", "mem/42?x", "../x y"}) {
        auto message = evidence(ref);
        EXPECT_EQ(message.request, 8u);
        ASSERT_TRUE(message.outcome);
        EXPECT_TRUE(message.outcome->truncated);
        auto sent = api.last_request();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->raw_path, EVIDENCE);
        EXPECT_EQ(nlohmann::json::parse(sent->body), nlohmann::json({{"ref", ref}}));
    }
}

struct StatusCase {
    const char* name;
    int status;
    const char* body;
    Kind kind;
    std::uint16_t api_status = 0;
    const char* text = nullptr;
};

class MemoryStatus : public MemoryRequest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(MemoryStatus, BothOperationsClassifyAlike)
{
    const auto& c = GetParam();
    api.script("POST", SEARCH, {.status = c.status, .body = c.body});
    api.script("POST", EVIDENCE, {.status = c.status, .body = c.body});
    auto searched = search("tea");
    auto opened = evidence("m1");
    ASSERT_FALSE(searched.outcome);
    ASSERT_FALSE(opened.outcome);
    for (const auto* error : {&searched.outcome.error(), &opened.outcome.error()}) {
        EXPECT_EQ(error->kind, c.kind);
        EXPECT_EQ(error->status, c.api_status);
        if (c.text) {
            EXPECT_EQ(error->text, c.text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStatus,
    ::testing::Values(StatusCase {"signed_out", 401, R"({"detail":"revoked"})", Kind::SignedOut, 0, ""},
        StatusCase {"not_found_with_detail", 404, R"({"detail":"memory not found"})", Kind::NotFound, 0, ""},
        StatusCase {"rate_limited_detail_dropped", 429, R"({"detail":"slow down"})", Kind::RateLimited, 0, ""},
        StatusCase {"server_error_empty_detail", 500, R"({"detail":""})", Kind::Api, 500, "unknown error"},
        StatusCase {"server_error_html", 502, "<html>bad gateway</html>", Kind::Api, 502, "unknown error"},
        StatusCase {"server_error_detail", 503, R"({"detail":"index rebuilding"})", Kind::Api, 503, "index rebuilding"},
        StatusCase {"other_client_error", 422, R"({"detail":"too long"})", Kind::Api, 422, "too long"},
        StatusCase {"success_not_json", 200, "<html>", Kind::Malformed},
        StatusCase {"success_duplicate_key", 200, R"({"text":"a","text":"b","hits":[],"hits":[]})", Kind::Malformed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryRequest, AnEmptyObjectIsAnAnswerWithNothingFound)
{
    api.script("POST", SEARCH, {.body = "{}"});
    auto message = search("x");
    ASSERT_TRUE(message.outcome);
    EXPECT_EQ(*message.outcome, SearchResponse {});
}

TEST(MemoryRecallClient, NoServerIsANetworkFailure)
{
    std::string base;
    {
        test::FakeApi gone;
        base = gone.base_url();
    }
    auto client = new_recall_client(base);
    ASSERT_TRUE(client);
    auto message = post_memory_search(*client, core::SecretString("c"), "x", 1, core::CancelToken());
    ASSERT_FALSE(message.outcome);
    EXPECT_EQ(message.outcome.error().kind, Kind::Network);
    EXPECT_FALSE(message.outcome.error().text.empty());
}

TEST(MemoryRecallClient, RefusesAnAddressThatIsNoHttpUrl)
{
    EXPECT_FALSE(new_recall_client("ftp://example.org"));
    EXPECT_TRUE(new_recall_client("https://api.example.org/"));
}

} // namespace
} // namespace quendry::page::understory::memory
