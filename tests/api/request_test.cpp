#include "api/fetch.hpp"
#include "api/json_body.hpp"
#include "api/request.hpp"
#include "api/sample_record.hpp"
#include "support/fake_api.hpp"
#include "support/patience.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

using namespace quendry;
using namespace std::chrono_literals;
using Kind = api::PageClientError::Kind;

namespace {

constexpr const char* PATH = "/device/money/overview";

class RequestPath : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        // Whatever the developer's shell has, these tests talk to loopback.
        for (auto* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                 "no_proxy", "NO_PROXY"}) {
            env.set(name, std::nullopt);
        }
    }

    api::Request get(const api::ApiPath& path = api::ApiPath(PATH)) const
    {
        return api::bearer_auth(api::make_request(api::Method::Get, fake.base_url(), path), "cred-123");
    }

    test::FakeApi fake;
    api::HttpClient client = api::build_http_client(10s);
    core::CancelToken never;
};

struct StatusCase {
    const char* name;
    api::StatusRules rules;
    int status;
    std::string body;
    std::optional<std::size_t> truncate_at;
    // Expected: none for a decoded record "quarter".
    std::optional<Kind> kind {};
    std::uint16_t api_status = 0;
    std::string text {}; // detail or section; ignored for Network and Malformed
};

const std::string LONG_BODY = R"({"range":"quarter","padding":")" + std::string(4000, 'x') + R"("})";

const StatusCase STATUS_CASES[] = {
    {"2xx decodes", api::PLAIN_RULES, 200, R"({"range":"quarter"})", {}, {}},
    {"any 2xx decodes", api::PLAIN_RULES, 203, R"({"range":"quarter"})", {}, {}},
    {"empty 2xx", api::PLAIN_RULES, 200, "", {}, Kind::Malformed},
    {"non-JSON 2xx", api::PLAIN_RULES, 200, "<html>ok</html>", {}, Kind::Malformed},
    {"2xx of the wrong shape", api::PLAIN_RULES, 200, R"({"range":5})", {}, Kind::Malformed},
    {"truncated 2xx", api::PLAIN_RULES, 200, LONG_BODY, 100, Kind::Malformed},
    {"401 with a detail", api::PLAIN_RULES, 401, R"({"detail":"token revoked"})", {}, Kind::SignedOut},
    {"401 whose body never comes", api::PLAIN_RULES, 401, LONG_BODY, 0, Kind::SignedOut},
    {"404 from money", api::PLAIN_RULES, 404, R"({"detail":"gone"})", {}, Kind::Api, 404, "gone"},
    {"422 from money", api::PLAIN_RULES, 422, R"({"detail":"bad range"})", {}, Kind::Api, 422, "bad range"},
    {"500 with HTML", api::PLAIN_RULES, 500, "<html>Internal</html>", {}, Kind::Api, 500, "unknown error"},
    {"500 with detail", api::PLAIN_RULES, 500, R"({"detail":"boom"})", {}, Kind::Api, 500, "boom"},
    {"500 with empty detail", api::PLAIN_RULES, 500, R"({"detail":""})", {}, Kind::Api, 500, "unknown error"},
    {"500 with numeric detail", api::PLAIN_RULES, 500, R"({"detail":7})", {}, Kind::Api, 500, "unknown error"},
    {"500 with detail given twice", api::PLAIN_RULES, 500, R"({"detail":"a","detail":"b"})", {}, Kind::Api, 500,
        "unknown error"},
    {"2xx with a key given twice", api::PLAIN_RULES, 200, R"({"range":"a","range":"b"})", {}, Kind::Malformed},
    {"500 with empty body", api::PLAIN_RULES, 500, "", {}, Kind::Api, 500, "unknown error"},
    {"500 cut short", api::PLAIN_RULES, 500, LONG_BODY, 10, Kind::Api, 500, "unknown error"},
    {"503 with detail", api::PLAIN_RULES, 503, R"({"detail":"maintenance","code":1})", {}, Kind::Api, 503,
        "maintenance"},
    {"422 from calendar", api::CALENDAR_RULES, 422, R"({"detail":"bad window"})", {}, Kind::Unprocessable, 0,
        "bad window"},
    {"422 from metric", api::METRIC_RULES, 422, R"({"detail":"bad source"})", {}, Kind::Unprocessable, 0, "bad source"},
    {"422 from today", api::TODAY_RULES, 422, R"({})", {}, Kind::Unprocessable, 0, "unknown error"},
    {"429 from places", api::PLACES_RULES, 429, R"({"detail":"slow down"})", {}, Kind::RateLimited, 0, "slow down"},
    {"404 from places", api::PLACES_RULES, 404, R"({"detail":"gone"})", {}, Kind::Api, 404, "gone"},
    {"404 from recall", api::RECALL_RULES, 404, R"({"detail":"gone"})", {}, Kind::NotFound},
    {"429 from recall", api::RECALL_RULES, 429, R"({"detail":"slow down"})", {}, Kind::RateLimited, 0, ""},
    {"401 from recall", api::RECALL_RULES, 401, R"({"detail":"x"})", {}, Kind::SignedOut},
    {"409 from chat", api::CHAT_RULES, 409, R"({"detail":"turn busy"})", {}, Kind::Conflict, 0, "turn busy"},
    {"422 from chat", api::CHAT_RULES, 422, R"({"detail":"empty"})", {}, Kind::Unprocessable, 0, "empty"},
    {"429 from chat", api::CHAT_RULES, 429, R"({"detail":"later"})", {}, Kind::RateLimited, 0, "later"},
    {"403 ai_declined from chat", api::CHAT_RULES, 403, R"({"detail":"ai_declined"})", {}, Kind::AiDeclined},
    {"403 AI_DECLINED from chat", api::CHAT_RULES, 403, R"({"detail":"AI_DECLINED"})", {}, Kind::Api, 403,
        "AI_DECLINED"},
    {"403 ai_declined from money", api::PLAIN_RULES, 403, R"({"detail":"ai_declined"})", {}, Kind::Api, 403,
        "ai_declined"},
    {"408 from chat", api::CHAT_RULES, 408, R"({"detail":"late"})", {}, Kind::Api, 408, "late"},
};

} // namespace

TEST_F(RequestPath, ClassifiesEveryClientAndStatus)
{
    for (const auto& c : STATUS_CASES) {
        SCOPED_TRACE(c.name);
        fake.script("GET", PATH, {.status = c.status, .body = c.body, .truncate_at = c.truncate_at});
        auto outcome = api::fetch<SampleRecord>(client, get(), c.rules, never);
        if (!c.kind) {
            ASSERT_TRUE(outcome) << static_cast<int>(outcome.error().kind) << " " << outcome.error().text;
            EXPECT_EQ(outcome->range, "quarter");
            continue;
        }
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, *c.kind) << outcome.error().text;
        if (*c.kind == Kind::Network || *c.kind == Kind::Malformed) {
            EXPECT_FALSE(outcome.error().text.empty());
        } else {
            EXPECT_EQ(outcome.error().status, c.api_status);
            EXPECT_EQ(outcome.error().text, c.text);
        }
    }
}

TEST_F(RequestPath, SendsTheBearerQueryAndCompactJsonBodyAsGiven)
{
    fake.script("POST", "/device/people/directory", {.body = R"({"range":"quarter"})"});
    auto request = api::with_json_body(
        api::with_query(
            api::bearer_auth(
                api::make_request(api::Method::Post, fake.base_url(), "/device/people/directory"), "s3cr3t/+="),
            {{"range", "last quarter"}, {"q", "a&b=c/é"}}),
        R"({"query":"ann","limit":20})");
    request = api::with_record_body(std::move(request), SampleRecord {"ann \"b\""});
    ASSERT_TRUE(api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, never));

    auto sent = fake.last_request();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->raw_path, "/device/people/directory");
    EXPECT_EQ(sent->query, "range=last+quarter&q=a%26b%3Dc%2F%C3%A9");
    EXPECT_EQ(sent->header("authorization"), "Bearer s3cr3t/+=");
    EXPECT_EQ(sent->header("content-type"), "application/json");
    EXPECT_EQ(sent->body, R"({"range":"ann \"b\""})");
}

TEST_F(RequestPath, MethodsWithoutABodySendNoContentType)
{
    struct Case {
        api::Method method;
        const char* name;
    };
    for (auto [method, name] : {Case {api::Method::Get, "GET"}, Case {api::Method::Post, "POST"},
             Case {api::Method::Put, "PUT"}, Case {api::Method::Delete, "DELETE"}}) {
        SCOPED_TRACE(name);
        fake.script(name, "/device/linux/verify", {.body = R"({"range":"x"})"});
        auto request = api::bearer_auth(api::make_request(method, fake.base_url(), "/device/linux/verify"), "c");
        ASSERT_TRUE(api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, never));
        auto sent = fake.last_request();
        EXPECT_EQ(sent->method, name);
        EXPECT_FALSE(sent->header("content-type"));
        EXPECT_EQ(sent->body, "");
    }
}

TEST_F(RequestPath, ABaseUrlEndingInSlashKeepsTheDoubleSlash)
{
    fake.script("GET", "//device/money/overview", {.body = R"({"range":"quarter"})"});
    auto request = api::make_request(api::Method::Get, fake.base_url() + "/", PATH);
    EXPECT_TRUE(api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, never));
    EXPECT_EQ(fake.last_request()->raw_path, "//device/money/overview");
}

TEST_F(RequestPath, ASegmentFromDataStaysOneSegment)
{
    struct Case {
        const char* key;
        const char* raw;
    };
    const Case cases[] = {
        {"a/b?c#d", "/device/money/accounts/a%2Fb%3Fc%23d/history"},
        {"..", "/device/money/accounts/%2E%2E/history"},
        {"acct 1&x=%", "/device/money/accounts/acct%201%26x%3D%25/history"},
        {"plain-key_1~", "/device/money/accounts/plain-key_1~/history"},
        {"caf\xc3\xa9", "/device/money/accounts/caf%C3%A9/history"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto path = api::ApiPath("/device/money/accounts").segment(c.key).then("/history");
        fake.script("GET", c.raw, {.body = R"({"range":"quarter"})"});
        EXPECT_TRUE(api::fetch<SampleRecord>(client, get(path), api::PLAIN_RULES, never));
        auto sent = fake.last_request();
        EXPECT_EQ(sent->raw_path, c.raw);
        EXPECT_EQ(sent->path, std::string("/device/money/accounts/") + c.key + "/history");
        EXPECT_EQ(sent->query, "");
    }
}

namespace {

template <typename Path>
concept PathArgument = requires(Path path) { api::make_request(api::Method::Get, std::string_view(), path); };

} // namespace

// Text known only at run time has no way into a path but as a segment.
static_assert(PathArgument<api::ApiPath>);
static_assert(PathArgument<api::PathLiteral>);
static_assert(!PathArgument<std::string>);
static_assert(!PathArgument<std::string_view>);
static_assert(!std::is_constructible_v<api::ApiPath, std::string>);
static_assert(!std::is_constructible_v<api::ApiPath, std::string_view>);

TEST_F(RequestPath, ASilentServerRunsIntoTheTimeOutAsNetwork)
{
    fake.script("GET", PATH, {.stall = true});
    auto quick = api::build_http_client(1s);
    auto start = std::chrono::steady_clock::now();
    auto outcome = api::fetch<SampleRecord>(quick, get(), api::PLAIN_RULES, never);
    auto took = std::chrono::steady_clock::now() - start;
    fake.release_stalls();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, Kind::Network);
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 10s);
}

TEST_F(RequestPath, ATimeOutWhileTheBodyArrivesKeepsTheStatus)
{
    struct Case {
        int status;
        Kind kind;
    };
    auto quick = api::build_http_client(1s);
    for (auto [status, kind] : {Case {200, Kind::Malformed}, Case {500, Kind::Api}}) {
        SCOPED_TRACE(status);
        fake.script("GET", PATH, {.status = status, .body = LONG_BODY, .stall_body_at = 20});
        auto outcome = api::fetch<SampleRecord>(quick, get(), api::PLAIN_RULES, never);
        fake.release_stalls();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, kind);
        if (kind == Kind::Api) {
            EXPECT_EQ(outcome.error(), api::PageClientError::api(500, "unknown error"));
        }
    }
}

TEST_F(RequestPath, TransportFailuresAreNetworkAndNeverShowTheCredential)
{
    // A port nobody listens on: bind one, then close it.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(probe);
    auto closed = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    for (const auto& base : {closed, std::string("not a url"), std::string("ftp://127.0.0.1")}) {
        SCOPED_TRACE(base);
        auto request = api::bearer_auth(api::make_request(api::Method::Get, base, PATH), "cred-XYZZY");
        auto outcome = api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, never);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, Kind::Network);
        EXPECT_FALSE(outcome.error().text.empty());
        EXPECT_EQ(outcome.error().text.find("XYZZY"), std::string::npos);
    }
}

TEST_F(RequestPath, TwoRequestsOfOneJobRunAtTheSameTimeAndBothAreAwaited)
{
    fake.script("GET", "/device/twin", {.body = R"({"range":"twin"})", .delay = 500ms});
    fake.script("GET", "/device/animal/history", {.status = 500, .body = "", .delay = 500ms});
    auto start = std::chrono::steady_clock::now();
    auto both = api::fetch_both<SampleRecord, SampleRecord>(client, get(api::ApiPath("/device/twin")),
        get(api::ApiPath("/device/animal/history")), api::PLAIN_RULES, never);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(both.first);
    EXPECT_EQ(both.first->range, "twin");
    ASSERT_FALSE(both.second);
    EXPECT_EQ(both.second.error(), api::PageClientError::api(500, "unknown error"));
    // One after the other would take a whole second.
    EXPECT_LT(took, 950ms);
}

TEST_F(RequestPath, UpperCaseHttpProxyIsUsedAndNoProxyBypassesIt)
{
    fake.script("GET", "http://device.invalid/device/money/overview", {.body = R"({"range":"quarter"})"});
    env.set("HTTP_PROXY", fake.base_url());
    auto request = api::make_request(api::Method::Get, "http://device.invalid", PATH);
    auto through_proxy = api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, never);
    ASSERT_TRUE(through_proxy) << through_proxy.error().text;
    auto sent = fake.last_request();
    EXPECT_EQ(sent->header("host"), "device.invalid");

    env.set("NO_PROXY", "device.invalid");
    auto direct = api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, never);
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().kind, Kind::Network);
    EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(RequestPath, AllProxyCoversHttpWhenNothingMoreSpecificIsSet)
{
    fake.script("GET", "http://device.invalid/device/money/overview", {.body = R"({"range":"quarter"})"});
    env.set("ALL_PROXY", fake.base_url());
    auto request = api::make_request(api::Method::Get, "http://device.invalid", PATH);
    EXPECT_TRUE(api::fetch<SampleRecord>(client, request, api::PLAIN_RULES, never));
}

// The TCP connection is accepted by the kernel but nobody ever speaks TLS:
// the transfer is stuck in its connect phase when the cancel comes.
TEST_F(RequestPath, ACancelEndsARequestStillConnecting)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    auto base = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    core::CancelSignal signal;
    auto token = signal.token();
    // The cancel comes once the connection is in: the request then waits
    // for a TLS answer that never comes.
    std::atomic<bool> connected {false};
    std::chrono::steady_clock::time_point fired_at;
    std::thread canceller([&] {
        pollfd incoming {listener, POLLIN, 0};
        connected = ::poll(&incoming, 1, static_cast<int>(test::patience(10s).count())) == 1;
        fired_at = std::chrono::steady_clock::now();
        signal.fire();
    });
    auto outcome = api::send(client, api::make_request(api::Method::Get, base, PATH), token);
    auto ended_at = std::chrono::steady_clock::now();
    canceller.join();
    ::close(listener);
    ASSERT_TRUE(connected);
    EXPECT_FALSE(outcome);
    // Well short of the client's 10 s time-out, the only other way out.
    EXPECT_LT(ended_at - fired_at, 5s);
}

// The server takes the request and then says nothing. With the loop's own
// wake-up an hour away, only the cancel's descriptor can end the transfer:
// the test checks that the end comes after the cancel and before the
// watchdog that would otherwise release the server.
TEST_F(RequestPath, ACancelEndsATransferOnASilentServerBeforeTheNextPoll)
{
    fake.script("GET", PATH, {.stall = true});
    auto patient = api::build_http_client(std::chrono::hours(1));
    auto request = get();
    core::CancelSignal signal;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    auto note = [&](std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        changed.notify_all();
    };

    api::Exchange exchange {&patient, &request, {}};
    std::thread sender([&, token = signal.token()] {
        api::perform(std::span(&exchange, 1), token, std::chrono::hours(1));
        note("transfer ended");
    });
    EXPECT_TRUE(fake.wait_for_requests(1, 60s));
    note("cancel");
    signal.fire();
    {
        std::unique_lock lock(mutex);
        // Well before the fake server gives up its stall by itself.
        if (!changed.wait_for(lock, 30s, [&] { return events.size() == 2; })) {
            events.push_back("watchdog");
        }
    }
    fake.release_stalls();
    sender.join();

    EXPECT_EQ(events, (std::vector<std::string> {"cancel", "transfer ended"}));
    ASSERT_FALSE(exchange.result);
    EXPECT_EQ(exchange.result.error(), "request cancelled");
}
