#include "page/chat/request.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

namespace quendry::page::chat {
namespace {

using Kind = api::PageClientError::Kind;

class ChatRequest : public test::IsolatedTest {
protected:
    ChatClient client()
    {
        auto made = new_client(api.base_url());
        EXPECT_TRUE(made);
        return std::move(*made);
    }
    test::FakeApi api;
    core::SecretString credential {"cred-123"};
};

TEST_F(ChatRequest, CreatePostsTheQuestionUntrimmedWithTheBearer)
{
    api.script("POST", "/device/conversation/turns", {.body = test::api_fixture("chat/turn-running.json")});
    auto turn = post_turn(client(), credential, "  why so tired? ", core::CancelToken());
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->id, 41u);
    auto sent = api.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->body, R"({"text":"  why so tired? "})");
    EXPECT_EQ(sent->header("authorization"), "Bearer cred-123");
    EXPECT_EQ(sent->header("content-type"), "application/json");
}

TEST_F(ChatRequest, ReadAndStopNameTheTurnInThePath)
{
    api.script("GET", "/device/conversation/turns/41", {.body = test::api_fixture("chat/turn-done-prose.json")});
    api.script("DELETE", "/device/conversation/turns/41", {.body = R"({"id":41,"status":"cancelled"})"});
    auto read = get_turn(client(), credential, 41, core::CancelToken());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, "done");
    auto stopped = delete_turn(client(), credential, 41, core::CancelToken());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->status, "cancelled");
    auto sent = api.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[1].method, "DELETE");
    EXPECT_EQ(sent[1].header("authorization"), "Bearer cred-123");
}

TEST_F(ChatRequest, UnreachableServerIsNetwork)
{
    auto gone = new_client("http://127.0.0.1:1");
    ASSERT_TRUE(gone);
    auto turn = post_turn(*gone, credential, "q", core::CancelToken());
    ASSERT_FALSE(turn);
    EXPECT_EQ(turn.error().kind, Kind::Network);
}

TEST(ChatClient, RefusesAddressesThatAreNotHttp)
{
    EXPECT_FALSE(new_client("ftp://example.org"));
    EXPECT_FALSE(new_client(""));
    EXPECT_TRUE(new_client("https://api.example.org"));
}

struct StatusCase {
    int status;
    std::string body;
    Kind kind;
    std::uint16_t api_status;
    std::string text;
};

class ChatStatus : public ChatRequest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(ChatStatus, EveryRequestClassifiesTheSameWay)
{
    const auto& c = GetParam();
    for (auto method : {"POST", "GET", "DELETE"}) {
        std::string path
            = std::string(method) == "POST" ? "/device/conversation/turns" : "/device/conversation/turns/5";
        api.script(method, path, {.status = c.status, .body = c.body});
    }
    auto made = client();
    const TurnResult results[] = {post_turn(made, credential, "q", core::CancelToken()),
        get_turn(made, credential, 5, core::CancelToken()), delete_turn(made, credential, 5, core::CancelToken())};
    for (const auto& result : results) {
        ASSERT_FALSE(result) << c.status;
        EXPECT_EQ(result.error().kind, c.kind) << c.status;
        if (c.kind == Kind::Api) {
            EXPECT_EQ(result.error().status, c.api_status);
        }
        if (c.kind != Kind::Malformed) {
            EXPECT_EQ(result.error().text, c.text) << c.status;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatStatus,
    ::testing::Values(StatusCase {401, R"({"detail":"ai_declined"})", Kind::SignedOut, 0, ""},
        StatusCase {403, test::api_fixture("chat/error-ai-declined.json"), Kind::AiDeclined, 0, ""},
        StatusCase {403, test::api_fixture("chat/error-closed.json"), Kind::Api, 403, "Conversation is closed"},
        StatusCase {403, "<html>", Kind::Api, 403, "unknown error"},
        StatusCase {404, R"({"detail":"Not Found"})", Kind::Api, 404, "Not Found"},
        StatusCase {409, test::api_fixture("chat/error-conflict.json"), Kind::Conflict, 0, "A turn is already running"},
        StatusCase {422, test::api_fixture("chat/error-unprocessable.json"), Kind::Unprocessable, 0, "Too long"},
        StatusCase {429, test::api_fixture("chat/error-rate-limited.json"), Kind::RateLimited, 0, "Slow down"},
        StatusCase {503, R"({"detail":""})", Kind::Api, 503, "unknown error"},
        StatusCase {200, R"({"id":"5","status":"done"})", Kind::Malformed, 0, ""},
        StatusCase {200, "not json", Kind::Malformed, 0, ""}));

// The follow loop with its waits and reads scripted.
struct FollowScript {
    std::deque<TurnResult> reads;
    int waits = 0;
    int cancel_at_wait = -1; // the wait (counting from 0) that reports a cancel
    std::vector<ChatTurn> polled {};

    std::optional<FollowOutcome> run()
    {
        return follow_turn(FollowSteps {
            .wait = [this] { return waits++ != cancel_at_wait; },
            .read = [this]() -> TurnResult {
                if (reads.empty()) return ChatTurn {1, "running", "", ""};
                auto next = std::move(reads.front());
                reads.pop_front();
                return next;
            },
            .polled = [this](const ChatTurn& turn) { polled.push_back(turn); },
        });
    }
};

TurnResult running(std::string reply = {})
{
    return ChatTurn {1, "running", std::move(reply), ""};
}
TurnResult done()
{
    return ChatTurn {1, "done", "answer", ""};
}
TurnResult fails(api::PageClientError error)
{
    return std::unexpected(std::move(error));
}
api::PageClientError kind(Kind k)
{
    return {k, 0, "x"};
}

struct FollowCase {
    const char* name;
    std::vector<TurnResult> reads;
    int cancel_at_wait;
    std::optional<FollowOutcome> outcome;
    int reads_done;
    std::size_t polled;
};

TEST(FollowLoop, Table)
{
    auto net = fails(api::PageClientError::network("reset"));
    const FollowCase cases[] = {
        {"pending twice, then done", {running(), running("part"), done()}, -1, FollowOutcome::Settled, 3, 3},
        {"three failures in a row then success", {net, net, net, done()}, -1, FollowOutcome::Settled, 4, 1},
        {"the fourth failure in a row gives up", {net, net, net, net, done()}, -1, FollowOutcome::GaveUp, 4, 0},
        {"a success resets the failures", {net, net, net, running(), net, net, net, done()}, -1, FollowOutcome::Settled,
            8, 2},
        {"429, 408 and 5xx are retried",
            {fails(kind(Kind::RateLimited)), fails(api::PageClientError::api(408, "")),
                fails(api::PageClientError::api(599, "")), done()},
            -1, FollowOutcome::Settled, 4, 1},
        {"404 means the turn is gone", {running(), fails(api::PageClientError::api(404, "Not Found"))}, -1,
            FollowOutcome::Gone, 2, 1},
        {"ai declined", {fails(kind(Kind::AiDeclined))}, -1, FollowOutcome::Declined, 1, 0},
        {"signed out gives up at once", {fails(kind(Kind::SignedOut))}, -1, FollowOutcome::GaveUp, 1, 0},
        {"malformed gives up at once", {fails(kind(Kind::Malformed))}, -1, FollowOutcome::GaveUp, 1, 0},
        {"another status gives up at once", {fails(api::PageClientError::api(400, ""))}, -1, FollowOutcome::GaveUp, 1,
            0},
        {"a cancel during a wait reports nothing", {running(), running()}, 2, std::nullopt, 2, 2},
        {"a cancel before the first read", {done()}, 0, std::nullopt, 0, 0},
        {"never final: stops at the read limit", {}, -1, FollowOutcome::GaveUp, FOLLOW_READ_LIMIT,
            static_cast<std::size_t>(FOLLOW_READ_LIMIT)},
    };
    for (const auto& c : cases) {
        FollowScript script {std::deque<TurnResult>(c.reads.begin(), c.reads.end()), 0, c.cancel_at_wait};
        auto before = script.reads.size();
        auto outcome = script.run();
        EXPECT_EQ(outcome, c.outcome) << c.name;
        int consumed = c.reads.empty() ? script.waits - (c.cancel_at_wait >= 0 ? 1 : 0)
                                       : static_cast<int>(before - script.reads.size());
        EXPECT_EQ(consumed, c.reads_done) << c.name;
        EXPECT_EQ(script.polled.size(), c.polled) << c.name;
    }
}

TEST(WaitUnlessCancelled, ReturnsAtOnceWhenCancelled)
{
    core::CancelSignal signal;
    auto token = signal.token();
    signal.fire();
    // A long wait that must not be waited out.
    EXPECT_FALSE(wait_unless_cancelled(token, 600000));
}

TEST(WaitUnlessCancelled, ATokenThatNeverFiresWaitsItsTime)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_unless_cancelled(core::CancelToken(), 20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

} // namespace
} // namespace quendry::page::chat
