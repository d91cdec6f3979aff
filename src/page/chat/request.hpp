// The three requests on a conversation turn (create, read, stop) and the
// loop that reads a turn until it ends.
#pragma once

#include "api/http_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/chat/records.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::chat {

inline constexpr api::PathLiteral TURNS_PATH = "/device/conversation/turns";

// One HTTP client per request, each with its own time-out: creating a turn
// may take the server longer than reading one, and a stop must not wait.
struct ChatClient {
    std::string base_url;
    api::HttpClient create;
    api::HttpClient read;
    api::HttpClient remove;
};

using TurnResult = std::expected<ChatTurn, api::PageClientError>;

// None when the base URL is not an http(s) address.
std::optional<ChatClient> new_client(std::string_view base_url);

TurnResult post_turn(const ChatClient& client, const core::SecretString& credential, const std::string& question,
    const core::CancelToken& cancel);
TurnResult get_turn(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const core::CancelToken& cancel);
TurnResult delete_turn(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const core::CancelToken& cancel);

// How following a turn ended. Settled (a final status was seen) ends a job
// silently; the others are reported.
enum class FollowOutcome : std::uint8_t { GaveUp, Gone, Declined, Settled };

inline constexpr int FOLLOW_READ_LIMIT = 200;
inline constexpr int FOLLOW_FAILURES_RETRIED = 3;

enum class PollErrorClass : std::uint8_t { Retry, Gone, Declined, GiveUp };
PollErrorClass classify_poll_error(const api::PageClientError& error);

struct FollowSteps {
    // Waits before each read; false when the job was cancelled meanwhile.
    std::function<bool()> wait;
    std::function<TurnResult()> read;
    // Each successful read's turn.
    std::function<void(const ChatTurn&)> polled;
};

// None when the job was cancelled during a wait: nothing more is reported.
std::optional<FollowOutcome> follow_turn(const FollowSteps& steps);

// A wait of `milliseconds` that returns early, with false, when the job is
// cancelled.
bool wait_unless_cancelled(const core::CancelToken& cancel, int milliseconds);

} // namespace quendry::page::chat
