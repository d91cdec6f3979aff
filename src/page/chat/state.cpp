/*
 * Holds the conversation and applies the person's actions and the turn jobs' events to it. A turn
 * starts through send_draft, reask_turn or resume_last_turn, each taking a fresh request number;
 * the apply_ functions act only while that number is still current and, after the create answer,
 * only for the followed turn with the same id. A turn leaves the in-flight slot through
 * settle_turn, which appends it to the transcript with a mark, or is dropped when its create
 * fails. Stop moves through StopState: Requested before an id exists, Stopping while a delete
 * runs, Failed when the delete did not end the turn.
 */
#include "page/chat/state.hpp"

#include "core/trim.hpp"
#include "page/common/prompt.hpp"

#include <format>

namespace quendry::page::chat {

namespace {

// Used both as the Unfinished notice and as the failure text of a failed turn that carries no
// error of its own.
constexpr std::string_view UNFINISHED_TEXT = "quendry couldn't finish that thought.";

bool ai_is_off(const ChatState& state)
{
    return state.ai_off || state.notice.kind == NoticeKind::AiOff;
}

std::uint64_t next_request(ChatState& state)
{
    // fetch_add returns the old value, so a counter at 4 becomes 5 and 5 is returned, equal to
    // what current_request now reads; every older request number stops matching.
    return state.request_counter->fetch_add(1) + 1;
}

void take_answer(TurnEntry& turn, const ChatTurn& answer)
{
    // The id is not copied: it is set only from the create answer.
    turn.status = answer.status;
    turn.reply = answer.reply;
    turn.error = answer.error;
}

// The guard every event after the create answer shares.
TurnEntry* followed_turn(ChatState& state, std::uint64_t request, std::uint64_t id)
{
    // A stale request, no turn, a turn still sending or another id all make the event do nothing.
    if (request != current_request(state) || !state.turn) return nullptr;
    if (state.turn->phase != TurnPhase::Following || state.turn->id != id) return nullptr;
    return &*state.turn;
}

} // namespace

bool is_blank(std::string_view text)
{
    // Whitespace in the Unicode sense counts, so a draft of only spaces or newlines cannot be
    // sent.
    return core::trim_unicode(text).empty();
}

bool can_send(const ChatState& state)
{
    // The limit counts characters, not bytes, and nothing can be sent while a turn is in flight.
    return !state.turn && !is_blank(state.draft) && common::char_count(state.draft) <= MAX_QUESTION_CHARS;
}

ViewFlags view_flags(const ChatState& state)
{
    bool composer_enabled = !ai_is_off(state);
    // The empty view shows only with no transcript, no turn in flight and the composer on.
    return {state.transcript.empty() && !state.turn && composer_enabled, composer_enabled};
}

std::optional<std::string> notice_text(const Notice& notice)
{
    switch (notice.kind) {
    case NoticeKind::Conflict:
    case NoticeKind::Unprocessable:
    case NoticeKind::RateLimited:
        // The server's own text is shown as given.
        return notice.detail;
    case NoticeKind::NotOpen:
        return "Conversation is not open for this account.";
    case NoticeKind::Unreachable:
        return "Could not reach quendry. Check your connection and try again.";
    case NoticeKind::Unfinished:
        return std::string(UNFINISHED_TEXT);
    case NoticeKind::SignedOut:
    case NoticeKind::AiOff:
    case NoticeKind::None:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> composer_count_label(std::size_t count)
{
    // 3499 gives none; 3500 gives "3500/4000".
    if (count < COUNTER_FROM_CHARS) return std::nullopt;
    return std::format("{}/{}", count, MAX_QUESTION_CHARS);
}

TurnOutcome turn_outcome(const TurnEntry& entry, bool is_last)
{
    // The mark outranks the status: a turn that gave up or was declined shows Pending whatever
    // status it last read.
    switch (entry.mark) {
    case SettleMark::Gone:
        return {OutcomeKind::NoLongerAvailable};
    case SettleMark::GaveUp:
    case SettleMark::Declined:
        return {OutcomeKind::Pending, {}, is_last};
    case SettleMark::Settled:
        break;
    }
    if (entry.status == "failed")
        return {OutcomeKind::Failed, entry.error.empty() ? std::string(UNFINISHED_TEXT) : entry.error};
    if (entry.status == "expired") return {OutcomeKind::Expired};
    if (entry.status == "cancelled") return {OutcomeKind::Cancelled};
    // Any status not matched above, "done" included, shows the reply.
    return {OutcomeKind::Answered, entry.reply};
}

bool ask_again_visible(const TurnEntry& entry, const Notice& notice, bool ai_off)
{
    return entry.status == "done" && !entry.reply.empty() && !ai_off && notice.kind != NoticeKind::AiOff;
}

bool check_again_visible(const ChatState& state)
{
    // Shown only with nothing in flight and a last entry that gave up following.
    return !state.turn && !ai_is_off(state) && !state.transcript.empty()
        && state.transcript.back().mark == SettleMark::GaveUp;
}

Notice turn_failure_kind(const api::PageClientError& error)
{
    using Kind = api::PageClientError::Kind;
    switch (error.kind) {
    case Kind::Network:
        return {NoticeKind::Unreachable};
    case Kind::SignedOut:
        return {NoticeKind::SignedOut};
    case Kind::Conflict:
        return {NoticeKind::Conflict, error.text};
    case Kind::Unprocessable:
        return {NoticeKind::Unprocessable, error.text};
    case Kind::RateLimited:
        return {NoticeKind::RateLimited, error.text};
    case Kind::AiDeclined:
        return {NoticeKind::AiOff};
    case Kind::Api:
        // A 403 means the conversation is not open; any other API status is Unfinished.
        return {error.status == 403 ? NoticeKind::NotOpen : NoticeKind::Unfinished};
    default:
        return {NoticeKind::Unfinished};
    }
}

std::uint64_t current_request(const ChatState& state)
{
    return state.request_counter->load();
}

ChatState new_state()
{
    return ChatState {};
}

Started begin_turn(ChatState& state)
{
    state.notice = {};
    // Moved out and then cleared, because a moved-from string's contents are unspecified.
    auto question = std::move(state.draft);
    state.draft.clear();
    // A fresh entry: Sending, id 0, no status, stop None.
    state.turn = TurnEntry {.question = question};
    return {next_request(state), std::move(question)};
}

std::optional<Started> send_draft(ChatState& state, bool credential_held)
{
    if (!credential_held || !can_send(state)) return std::nullopt;
    return begin_turn(state);
}

std::optional<Started> reask_turn(ChatState& state, std::size_t index)
{
    // Re-asking needs nothing in flight, a blank draft and an index in range; the draft is left as
    // it is.
    if (state.turn || !is_blank(state.draft) || index >= state.transcript.size()) return std::nullopt;
    const auto& entry = state.transcript[index];
    if (entry.status != "done" || entry.reply.empty()) return std::nullopt;
    state.notice = {};
    state.turn = TurnEntry {.question = entry.question};
    // The question is copied, so the transcript entry keeps its own.
    return Started {next_request(state), entry.question};
}

std::optional<Resumed> resume_last_turn(ChatState& state)
{
    if (state.turn || state.ai_off || state.transcript.empty()) return std::nullopt;
    const auto& last = state.transcript.back();
    // Only a turn that already had an id and gave up can be followed again; it moves back from the
    // transcript with its id and last answer.
    if (last.mark != SettleMark::GaveUp || last.phase != TurnPhase::Following) return std::nullopt;
    state.turn = std::move(state.transcript.back());
    state.transcript.pop_back();
    // Drops any stop state left from before it gave up.
    state.turn->stop = StopState::None;
    return Resumed {next_request(state), state.turn->id};
}

void settle_turn(ChatState& state, SettleMark mark)
{
    if (!state.turn) return;
    state.turn->mark = mark;
    state.turn->stop = StopState::None;
    state.transcript.push_back(std::move(*state.turn));
    // A moved-from optional is still engaged, so it is reset to free the slot.
    state.turn.reset();
}

PlacePrompt place_prompt(ChatState& state, std::string_view text)
{
    // With the AI off the prompt is refused and the draft is untouched.
    if (!view_flags(state).composer_enabled) return PlacePrompt::ComposerOff;
    if (!is_blank(state.draft)) return PlacePrompt::KeptDraft;
    state.draft = std::string(text);
    return PlacePrompt::Placed;
}

void reset_state(ChatState& state)
{
    // Bumping the counter first makes every running job stale, so none of its events lands on the
    // cleared state.
    next_request(state);
    state.transcript.clear();
    state.turn.reset();
    state.draft.clear();
    state.notice = {};
    state.ai_off = false;
    state.kept_draft.reset();
    state.clear_composer = true;
}

std::optional<std::uint64_t> stop_turn(ChatState& state)
{
    // A second press while a stop is pending or after one failed does nothing; retry_stop handles
    // Failed.
    if (!state.turn || state.turn->stop != StopState::None) return std::nullopt;
    if (state.turn->phase == TurnPhase::Sending) {
        // Without an id there is nothing to delete yet; apply_sent sends it once the create
        // answers.
        state.turn->stop = StopState::Requested;
        return std::nullopt;
    }
    state.turn->stop = StopState::Stopping;
    return state.turn->id;
}

std::optional<std::uint64_t> retry_stop(ChatState& state)
{
    if (!state.turn || state.turn->phase != TurnPhase::Following || state.turn->stop != StopState::Failed)
        return std::nullopt;
    state.turn->stop = StopState::Stopping;
    return state.turn->id;
}

std::optional<DeferredStop> apply_sent(ChatState& state, std::uint64_t request, const TurnResult& result)
{
    if (request != current_request(state) || !state.turn) return std::nullopt;
    auto& turn = *state.turn;
    if (!result) {
        // Stop was pressed and the create failed: the turn is recorded as cancelled rather than
        // raising a notice, though a declined AI still turns the AI off.
        if (turn.stop == StopState::Requested) {
            if (result.error().kind == api::PageClientError::Kind::AiDeclined) state.notice = {NoticeKind::AiOff};
            turn.status = "cancelled";
            settle_turn(state, SettleMark::Settled);
            return std::nullopt;
        }
        // The turn is dropped, not recorded. Its question returns to the composer only when the
        // draft is blank, so newer writing wins; kept_draft records that it came back.
        state.notice = turn_failure_kind(result.error());
        auto question = std::move(turn.question);
        state.turn.reset();
        if (is_blank(state.draft)) {
            state.draft = question;
            state.kept_draft = std::move(question);
        }
        return std::nullopt;
    }
    turn.phase = TurnPhase::Following;
    turn.id = result->id;
    take_answer(turn, *result);
    // The create answer may already be final; the turn then settles at once and a Requested stop
    // is moot.
    if (is_final_status(turn.status)) {
        settle_turn(state, SettleMark::Settled);
        return std::nullopt;
    }
    if (turn.stop != StopState::Requested) return std::nullopt;
    // The deferred stop now has an id, and the caller sends the delete for it.
    turn.stop = StopState::Stopping;
    return DeferredStop {turn.id};
}

void apply_polled(ChatState& state, std::uint64_t request, std::uint64_t id, const ChatTurn& turn)
{
    auto* followed = followed_turn(state, request, id);
    if (!followed) return;
    take_answer(*followed, turn);
    // A status that is not final only updates what the row shows.
    if (is_final_status(followed->status)) settle_turn(state, SettleMark::Settled);
}

void apply_stop_result(ChatState& state, std::uint64_t request, std::uint64_t id, const TurnResult& result)
{
    auto* followed = followed_turn(state, request, id);
    if (!followed) return;
    if (result) {
        take_answer(*followed, *result);
        if (is_final_status(followed->status)) {
            settle_turn(state, SettleMark::Settled);
            return;
        }
    } else if (result.error().kind == api::PageClientError::Kind::Api && result.error().status == 404) {
        followed->status = "cancelled";
        settle_turn(state, SettleMark::Settled);
        return;
    }
    // Reached for a non-final delete answer or any other error; the turn is still followed and
    // retry_stop may try again.
    followed->stop = StopState::Failed;
}

void apply_follow_end(ChatState& state, std::uint64_t request, std::uint64_t id, FollowOutcome outcome)
{
    if (!followed_turn(state, request, id)) return;
    SettleMark mark = SettleMark::GaveUp;
    switch (outcome) {
    case FollowOutcome::GaveUp:
        mark = SettleMark::GaveUp;
        break;
    case FollowOutcome::Gone:
        mark = SettleMark::Gone;
        break;
    case FollowOutcome::Declined:
        // A declined follow also turns the AI off for the view.
        state.notice = {NoticeKind::AiOff};
        mark = SettleMark::Declined;
        break;
    case FollowOutcome::Settled:
        // Never sent: a settled follow ends its job silently.
        return;
    }
    settle_turn(state, mark);
}

} // namespace quendry::page::chat
