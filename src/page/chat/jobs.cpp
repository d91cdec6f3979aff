#include "page/chat/jobs.hpp"

namespace quendry::page::chat {

std::function<bool()> follow_wait(const core::CancelToken& cancel)
{
    return [cancel] { return wait_unless_cancelled(cancel, FOLLOW_WAIT_MS); };
}

namespace {

ChatMessage message(ChatMessage::Event event, const JobContext& context, std::uint64_t id)
{
    return ChatMessage {.event = event, .epoch = context.epoch, .request = context.request, .id = id};
}

void follow(const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const JobContext& context)
{
    auto outcome = follow_turn(FollowSteps {
        .wait = context.wait,
        .read = [&] { return get_turn(client, credential, id, context.cancel); },
        .polled =
            [&](const ChatTurn& turn) {
                auto polled = message(ChatMessage::Event::Polled, context, id);
                polled.result = turn;
                context.sink(std::move(polled));
            },
    });
    // A cancelled job, or one that saw the turn end, reports nothing more.
    if (!outcome || *outcome == FollowOutcome::Settled || context.cancel.cancelled()) return;
    auto ended = message(ChatMessage::Event::FollowEnded, context, id);
    ended.outcome = *outcome;
    context.sink(std::move(ended));
}

} // namespace

void run_send_job(const ChatClient& client, const core::SecretString& credential, const std::string& question,
    const JobContext& context)
{
    auto created = post_turn(client, credential, question, context.cancel);
    if (context.cancel.cancelled()) return;
    auto sent = message(ChatMessage::Event::Sent, context, created ? created->id : 0);
    sent.result = created;
    context.sink(std::move(sent));
    if (!created || is_final_status(created->status)) return;
    follow(client, credential, created->id, context);
}

void run_follow_job(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const JobContext& context)
{
    follow(client, credential, id, context);
}

void run_stop_job(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const JobContext& context)
{
    auto stopped = message(ChatMessage::Event::Stopped, context, id);
    stopped.result = delete_turn(client, credential, id, context.cancel);
    context.sink(std::move(stopped));
}

Applied apply_message(ChatState& state, const ChatMessage& message, std::uint64_t current_epoch)
{
    Applied applied;
    if (message.epoch != current_epoch) {
        applied.dropped = true;
        return applied;
    }
    bool was_in_flight = state.turn.has_value();
    bool stop_had_failed = was_in_flight && state.turn->stop == StopState::Failed;
    switch (message.event) {
    case ChatMessage::Event::Sent:
        if (auto deferred = apply_sent(state, message.request, message.result)) applied.deferred_stop = deferred->id;
        break;
    case ChatMessage::Event::Polled:
        if (message.result) apply_polled(state, message.request, message.id, *message.result);
        break;
    case ChatMessage::Event::Stopped:
        apply_stop_result(state, message.request, message.id, message.result);
        break;
    case ChatMessage::Event::FollowEnded:
        apply_follow_end(state, message.request, message.id, message.outcome);
        break;
    }
    if (state.kept_draft) {
        applied.restore_draft = std::move(*state.kept_draft);
        state.kept_draft.reset();
    }
    applied.cancel_turn_job = was_in_flight && !state.turn;
    applied.focus_retry = state.turn && state.turn->stop == StopState::Failed && !stop_had_failed;
    return applied;
}

} // namespace quendry::page::chat
