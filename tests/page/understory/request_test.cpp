/*
 * Drives get_understory and get_understory_findings against a scripted fake server to check the
 * requests sent and how each response becomes the returned message. The fixture scripts the twin
 * and history endpoints and builds a client for the fake's base URL. It then calls get_understory
 * with a fixed credential and request number, and the tests read which sections of the answer
 * carry values and which carry errors. The two endpoints are judged separately: one endpoint
 * failing leaves the other's section intact, and each error is classified from its own status and
 * body.
 */
#include "core/worker_cancel.hpp"
#include "page/understory/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory {
namespace {

using Kind = api::PageClientError::Kind;
using namespace std::chrono_literals;

// Owns the fake server; each test scripts the endpoints before calling get.
class UnderstoryRequest : public test::IsolatedTest {
protected:
    // Registers the twin endpoint's reply. extra carries further script options such as stall, and
    // its status and body are overwritten by the arguments.
    void twin(int status, std::string body, test::Script extra = {})
    {
        extra.status = status;
        extra.body = std::move(body);
        api.script("GET", "/device/twin", std::move(extra));
    }
    void history(int status, std::string body, test::Script extra = {})
    {
        extra.status = status;
        extra.body = std::move(body);
        api.script("GET", "/device/animal/history", std::move(extra));
    }
    // The request number is only echoed back in message.request, as the test with 9 confirms.
    UnderstoryMessage get(std::uint64_t request = 7)
    {
        auto client = new_client(api.base_url());
        EXPECT_TRUE(client);
        return get_understory(*client, core::SecretString("cred-123"), request, core::CancelToken());
    }
    // Encodes which sections hold a value as letters in the fixed order a s m r p l; for example,
    // only place and ledger gives "pl". Sections holding an error add nothing.
    static std::string sections(const TwinAnswer& answer)
    {
        std::string out;
        if (answer.animal) out += 'a';
        if (answer.story) out += 's';
        if (answer.memories) out += 'm';
        if (answer.readings) out += 'r';
        if (answer.place) out += 'p';
        if (answer.ledger) out += 'l';
        return out;
    }
    test::FakeApi api;
};

// Exactly two requests go out per call, each a GET with an empty query and the same bearer header
// built from the credential.
TEST_F(UnderstoryRequest, AsksBothWithTheBearerAndNoQuery)
{
    twin(200, test::api_fixture("understory/twin-full.json"));
    history(200, test::api_fixture("understory/history-full.json"));
    auto message = get(9);
    EXPECT_EQ(message.request, 9u);
    EXPECT_EQ(sections(message.answer), "asmrpl");
    ASSERT_TRUE(message.answer.animal && *message.answer.animal);
    EXPECT_EQ((*message.answer.animal)->animal, "fox");
    EXPECT_EQ(message.answer.ledger->entries.size(), 4u);
    auto sent = api.requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.query, "");
        EXPECT_EQ(request.header("authorization"), "Bearer cred-123");
    }
}

// Which sections arrive for a twin answer beside a good history.
struct ComposeCase {
    const char* twin;
    const char* arrived;
    const char* failed_with; // the section names of the markers, in order a s m r p
};

class TwinCompose : public UnderstoryRequest, public ::testing::WithParamInterface<ComposeCase> { };

// A section missing from the twin JSON becomes an Unavailable error whose text is the section
// name; ledger is left out of the names because it comes from history.
TEST_P(TwinCompose, AbsentSectionsFailWithTheirNames)
{
    twin(200, GetParam().twin);
    history(200, R"({"entries":[]})");
    auto message = get();
    EXPECT_EQ(sections(message.answer), GetParam().arrived) << GetParam().twin;
    std::string names;
    auto name_of = [&](const auto& section) {
        if (section) return;
        EXPECT_EQ(section.error().kind, Kind::Unavailable);
        if (!names.empty()) names += ',';
        names += section.error().text;
    };
    name_of(message.answer.animal);
    name_of(message.answer.story);
    name_of(message.answer.memories);
    name_of(message.answer.readings);
    name_of(message.answer.place);
    EXPECT_EQ(names, GetParam().failed_with);
}

// A null section counts as missing. Naming place in unavailable fails it despite a value, but
// "Place" and "places" are ignored because matching is exact. Animal and story named there still
// arrive when values are given.
INSTANTIATE_TEST_SUITE_P(Cases, TwinCompose,
    ::testing::Values(ComposeCase {"{}", "pl", "animal,story,memories,readings"},
        ComposeCase {R"({"memories":[],"readings":{},"story":{},"animal":{"window_days":7}})", "asmrpl", ""},
        ComposeCase {R"({"memories":null,"animal":null})", "pl", "animal,story,memories,readings"},
        ComposeCase {
            R"({"place":{"label":"Home"},"unavailable":["place"]})", "l", "animal,story,memories,readings,place"},
        ComposeCase {
            R"({"place":{"label":"Home"},"unavailable":["Place","places"]})", "pl", "animal,story,memories,readings"},
        ComposeCase {R"({"unavailable":["animal","story"],"animal":{},"story":{}})", "aspl", "memories,readings"}));

// An animal envelope with no animal inside arrives as a present section holding an empty optional.
// Place omitted from the twin does the same, which is why place never fails merely by being
// absent.
TEST_F(UnderstoryRequest, EnvelopeWithoutAnimalIsAValueOfNone)
{
    twin(200, R"({"animal":{"window_days":7}})");
    history(200, "{}");
    auto message = get();
    ASSERT_TRUE(message.answer.animal);
    EXPECT_FALSE(*message.answer.animal);
    ASSERT_TRUE(message.answer.place);
    EXPECT_FALSE(*message.answer.place);
}

// A 500 on the twin fails every twin section with the server's detail text, while the ledger still
// decodes from its own reply.
TEST_F(UnderstoryRequest, TwinFailureFailsAllButTheLedger)
{
    twin(500, test::api_fixture("understory/error-server.json"));
    history(200, test::api_fixture("understory/history-full.json"));
    auto message = get();
    EXPECT_EQ(sections(message.answer), "l");
    EXPECT_EQ(message.answer.story.error(), api::PageClientError::api(500, "twin is rebuilding"));
    EXPECT_EQ(message.answer.place.error(), api::PageClientError::api(500, "twin is rebuilding"));
    EXPECT_EQ(message.answer.ledger->started_on, "2026-01-02");
}

// One status and body served to both endpoints, with the error kind and HTTP status each must
// report; api_status is 0 for kinds other than Api.
struct FailureCase {
    int status;
    const char* body;
    Kind kind;
    std::uint16_t api_status;
};

class TwinFailure : public UnderstoryRequest, public ::testing::WithParamInterface<FailureCase> { };

// A 401 maps to SignedOut whatever the body. A 200 that is not JSON or fails decoding is
// Malformed, and other error statuses become Api carrying the status, even with an empty or
// non-JSON body.
TEST_P(TwinFailure, ClassifiesEachRequestOnItsOwn)
{
    twin(GetParam().status, GetParam().body);
    history(GetParam().status, GetParam().body);
    auto message = get();
    EXPECT_EQ(sections(message.answer), "");
    EXPECT_EQ(message.answer.memories.error().kind, GetParam().kind);
    EXPECT_EQ(message.answer.ledger.error().kind, GetParam().kind);
    EXPECT_EQ(message.answer.ledger.error().status, GetParam().api_status);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwinFailure,
    ::testing::Values(FailureCase {401, R"({"detail":"ignored"})", Kind::SignedOut, 0},
        FailureCase {200, "<html>not json</html>", Kind::Malformed, 0},
        FailureCase {200, R"({"unavailable":null,"entries":null})", Kind::Malformed, 0},
        FailureCase {404, R"({"detail":"Not Found"})", Kind::Api, 404}, FailureCase {429, "slow down", Kind::Api, 429},
        FailureCase {503, "", Kind::Api, 503}));

// A one-second client timeout against a stalled history reply gives a Network error on the ledger
// alone. The stall is released afterwards so the fake server can finish.
TEST_F(UnderstoryRequest, HistoryTimeOutFailsOnlyTheLedger)
{
    twin(200, test::api_fixture("understory/twin-full.json"));
    history(200, "{}", {.stall = true});
    auto client = api::new_page_client(api.base_url(), std::chrono::seconds(1));
    ASSERT_TRUE(client);
    auto message = get_understory(*client, core::SecretString("c"), 1, core::CancelToken());
    api.release_stalls();
    EXPECT_EQ(sections(message.answer), "asmrp");
    EXPECT_EQ(message.answer.ledger.error().kind, Kind::Network);
}

// Findings use their own client and endpoint. A missing or empty detail becomes "unknown error", a
// present detail is kept, 401 is signed_out regardless of body, and a refused body is Malformed.
TEST_F(UnderstoryRequest, FindingsAnswerAndFailures)
{
    auto client = new_findings_client(api.base_url());
    ASSERT_TRUE(client);
    auto ask = [&](int status, const std::string& body) {
        api.script("GET", "/device/understory/findings", {.status = status, .body = body});
        return get_understory_findings(*client, core::SecretString("cred-9"), 4, core::CancelToken());
    };
    auto good = ask(200, test::api_fixture("understory/findings-full.json"));
    EXPECT_EQ(good.request, 4u);
    ASSERT_TRUE(good.outcome);
    EXPECT_EQ(good.outcome->findings.size(), 2u);
    EXPECT_EQ(good.outcome->gathering.size(), 2u);
    EXPECT_EQ(api.last_request()->header("authorization"), "Bearer cred-9");

    EXPECT_EQ(ask(500, "oops").outcome.error(), api::PageClientError::api(500, "unknown error"));
    EXPECT_EQ(ask(500, R"({"detail":""})").outcome.error(), api::PageClientError::api(500, "unknown error"));
    EXPECT_EQ(ask(502, R"({"detail":"upstream"})").outcome.error(), api::PageClientError::api(502, "upstream"));
    EXPECT_EQ(ask(401, R"({"detail":"x"})").outcome.error(), api::PageClientError::signed_out());
    EXPECT_EQ(ask(200, R"({"window_days":30.5})").outcome.error().kind, Kind::Malformed);
}

// new_client refuses an ftp address and accepts https, while new_findings_client refuses an empty
// address.
TEST(UnderstoryClients, RefuseAddressesThatAreNotHttp)
{
    EXPECT_FALSE(new_client("ftp://example.org"));
    EXPECT_FALSE(new_findings_client(""));
    EXPECT_TRUE(new_client("https://api.example.org"));
}

} // namespace
} // namespace quendry::page::understory
