/*
 * Sends the three requests on a conversation turn and follows a turn until it ends. Create, read
 * and delete each build a request on the turns path with the credential as bearer auth and fetch
 * the answer as a ChatTurn, each through its own HTTP client and so its own time-out. follow_turn
 * drives caller-given steps (wait, read, report), counting reads and consecutive retryable
 * failures, and turns a poll error into an outcome through classify_poll_error.
 * wait_unless_cancelled sleeps until a fixed deadline but wakes when the cancel token's descriptor
 * becomes readable.
 */
#include "page/chat/request.hpp"

#include "api/fetch.hpp"
#include "api/json_body.hpp"
#include "api/request.hpp"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace quendry::page::chat {

std::optional<ChatClient> new_client(std::string_view base_url)
{
    if (!base_url.starts_with("http://") && !base_url.starts_with("https://")) return std::nullopt;
    // Aggregate order gives create 9 seconds, read 7 and remove 5.
    return ChatClient {std::string(base_url), api::build_http_client(std::chrono::seconds(9)),
        api::build_http_client(std::chrono::seconds(7)), api::build_http_client(std::chrono::seconds(5))};
}

TurnResult post_turn(const ChatClient& client, const core::SecretString& credential, const std::string& question,
    const core::CancelToken& cancel)
{
    auto built = api::with_record_body(
        api::bearer_auth(api::make_request(api::Method::Post, client.base_url, TURNS_PATH), credential.expose()),
        ChatTurnRequest {question});
    return api::fetch<ChatTurn>(client.create, built, api::CHAT_RULES, cancel);
}

namespace {

// Get and delete both address one turn by id under the turns path and differ only in method and in
// which client, and so which time-out, is used.
TurnResult on_turn(const ChatClient& client, const api::HttpClient& http, api::Method method,
    const core::SecretString& credential, std::uint64_t id, const core::CancelToken& cancel)
{
    // An id of 42 is appended as the path segment "42".
    auto path = api::ApiPath(TURNS_PATH).segment(std::to_string(id));
    auto built = api::bearer_auth(api::make_request(method, client.base_url, path), credential.expose());
    return api::fetch<ChatTurn>(http, built, api::CHAT_RULES, cancel);
}

} // namespace

TurnResult get_turn(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const core::CancelToken& cancel)
{
    return on_turn(client, client.read, api::Method::Get, credential, id, cancel);
}

TurnResult delete_turn(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const core::CancelToken& cancel)
{
    return on_turn(client, client.remove, api::Method::Delete, credential, id, cancel);
}

PollErrorClass classify_poll_error(const api::PageClientError& error)
{
    using Kind = api::PageClientError::Kind;
    switch (error.kind) {
    case Kind::Network:
    case Kind::RateLimited:
        return PollErrorClass::Retry;
    case Kind::AiDeclined:
        return PollErrorClass::Declined;
    case Kind::Api:
        // A 404 means the turn no longer exists; 408 and any 5xx are retried (503 gives Retry);
        // any other status, such as 400, gives up.
        if (error.status == 404) return PollErrorClass::Gone;
        if (error.status == 408 || (error.status >= 500 && error.status <= 599)) return PollErrorClass::Retry;
        return PollErrorClass::GiveUp;
    default:
        return PollErrorClass::GiveUp;
    }
}

std::optional<FollowOutcome> follow_turn(const FollowSteps& steps)
{
    // Reset on every successful read, so only failures in a row count toward the retry limit.
    int failures_in_a_row = 0;
    // Failed reads count against the limit too, since the count rises before each read: 200 reads
    // with no final status end as GaveUp.
    for (int reads = 0; reads < FOLLOW_READ_LIMIT;) {
        // The wait comes first, so even the first read is delayed.
        if (!steps.wait()) return std::nullopt;
        ++reads;
        auto read = steps.read();
        if (read) {
            failures_in_a_row = 0;
            // The final read is reported too, before Settled is returned.
            steps.polled(*read);
            if (is_final_status(read->status)) return FollowOutcome::Settled;
            continue;
        }
        switch (classify_poll_error(read.error())) {
        case PollErrorClass::Retry:
            // With 3 retries allowed, failures one to three continue and the fourth in a row gives
            // up.
            if (++failures_in_a_row > FOLLOW_FAILURES_RETRIED) return FollowOutcome::GaveUp;
            continue;
        case PollErrorClass::Gone:
            return FollowOutcome::Gone;
        case PollErrorClass::Declined:
            return FollowOutcome::Declined;
        case PollErrorClass::GiveUp:
            return FollowOutcome::GaveUp;
        }
    }
    return FollowOutcome::GaveUp;
}

bool wait_unless_cancelled(const core::CancelToken& cancel, int milliseconds)
{
    if (cancel.cancelled()) return false;
    int fd = cancel.wait_fd();
    // The deadline is fixed once, so a poll cut short by a signal resumes with only the time that
    // is left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Rounded up: a wait cut to whole milliseconds would end early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return !cancel.cancelled();
        pollfd watched {fd, POLLIN, 0};
        // A token that never fires has no descriptor: poll then only waits.
        int ready = ::poll(&watched, fd < 0 ? 0 : 1, static_cast<int>(left.count()));
        // Any poll error other than an interrupt ends the wait early; EINTR goes round the loop
        // again.
        if (ready < 0 && errno != EINTR) return !cancel.cancelled();
        // After a time-out the loop recomputes what is left, finds none and returns on the next
        // pass.
        if (cancel.cancelled()) return false;
    }
}

} // namespace quendry::page::chat
