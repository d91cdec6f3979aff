// The conversation as this computer shows it: at most one turn in flight,
// the turns that ended, the text being written and one notice. Plain
// functions on plain data, touched only on the main thread.
#pragma once

#include "api/page_client_error.hpp"
#include "page/chat/records.hpp"
#include "page/chat/request.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::page::chat {

inline constexpr std::size_t MAX_QUESTION_CHARS = 4000;
inline constexpr std::size_t COUNTER_FROM_CHARS = 3500;

enum class TurnPhase : std::uint8_t { Sending, Following };
// Requested: Stop was pressed before the turn had an id; the delete goes
// out when the create request answers.
enum class StopState : std::uint8_t { None, Requested, Stopping, Failed };
enum class SettleMark : std::uint8_t { GaveUp, Gone, Declined, Settled };

struct TurnEntry {
    TurnPhase phase = TurnPhase::Sending;
    std::uint64_t id = 0;
    std::string question;
    std::string status {};
    std::string reply {};
    std::string error {};
    StopState stop = StopState::None; // in flight
    SettleMark mark = SettleMark::Settled; // in the transcript

    bool operator==(const TurnEntry&) const = default;
};

enum class NoticeKind : std::uint8_t {
    Conflict,
    Unprocessable,
    RateLimited,
    SignedOut,
    NotOpen,
    AiOff,
    Unreachable,
    Unfinished,
    None,
};

struct Notice {
    NoticeKind kind = NoticeKind::None;
    std::string detail {}; // the server's words, for the first three kinds

    bool operator==(const Notice&) const = default;
};

using RequestCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

struct ChatState {
    std::optional<TurnEntry> turn {};
    Notice notice {};
    std::vector<TurnEntry> transcript {};
    std::string draft {};
    std::optional<std::string> kept_draft {};
    RequestCounter request_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    bool ai_off = false;
    bool clear_composer = false;
};

enum class OutcomeKind : std::uint8_t { Answered, Failed, Expired, Cancelled, Pending, NoLongerAvailable };

struct TurnOutcome {
    OutcomeKind kind;
    std::string text {}; // Answered, Failed
    bool is_last = false; // Pending

    bool operator==(const TurnOutcome&) const = default;
};

struct ViewFlags {
    bool show_empty;
    bool composer_enabled;
    bool operator==(const ViewFlags&) const = default;
};

struct Started {
    std::uint64_t request;
    std::string question;
    bool operator==(const Started&) const = default;
};

struct Resumed {
    std::uint64_t request;
    std::uint64_t id;
    bool operator==(const Resumed&) const = default;
};

enum class PlacePrompt : std::uint8_t { Placed, KeptDraft, ComposerOff };

// Queries.
bool is_blank(std::string_view text);
bool can_send(const ChatState& state);
ViewFlags view_flags(const ChatState& state);
std::optional<std::string> notice_text(const Notice& notice);
std::optional<std::string> composer_count_label(std::size_t count);
TurnOutcome turn_outcome(const TurnEntry& entry, bool is_last);
bool ask_again_visible(const TurnEntry& entry, const Notice& notice, bool ai_off);
bool check_again_visible(const ChatState& state);
Notice turn_failure_kind(const api::PageClientError& error);
std::uint64_t current_request(const ChatState& state);

// Changes.
ChatState new_state();
Started begin_turn(ChatState& state);
// Send: a turn begins only when the draft can be sent and a credential is
// held. The composer is emptied only when this gives a turn, so a send that
// could not start keeps what the person wrote.
std::optional<Started> send_draft(ChatState& state, bool credential_held);
std::optional<Started> reask_turn(ChatState& state, std::size_t index);
std::optional<Resumed> resume_last_turn(ChatState& state);
void settle_turn(ChatState& state, SettleMark mark);
PlacePrompt place_prompt(ChatState& state, std::string_view text);
void reset_state(ChatState& state);

// Stop pressed: Requested for a turn without an id, Stopping for one with;
// the id to stop now, when there is one.
std::optional<std::uint64_t> stop_turn(ChatState& state);
// Retry after a failed stop; the id to stop.
std::optional<std::uint64_t> retry_stop(ChatState& state);

// The events of the turn jobs. Each is applied only when its request number
// is the current one and it is about the turn in flight.
struct DeferredStop {
    std::uint64_t id;
    bool operator==(const DeferredStop&) const = default;
};
std::optional<DeferredStop> apply_sent(ChatState& state, std::uint64_t request, const TurnResult& result);
void apply_polled(ChatState& state, std::uint64_t request, std::uint64_t id, const ChatTurn& turn);
void apply_stop_result(ChatState& state, std::uint64_t request, std::uint64_t id, const TurnResult& result);
void apply_follow_end(ChatState& state, std::uint64_t request, std::uint64_t id, FollowOutcome outcome);

} // namespace quendry::page::chat
