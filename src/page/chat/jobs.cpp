/*
 * Runs the Ask page's turn jobs on a worker and folds their messages back into ChatState on the
 * main thread. submit_send and submit_follow wrap a body in a cancellable streaming job whose
 * JobContext stamps each message with the sign-in epoch and request number. The send body posts a
 * turn and then follows it; following polls through follow_turn, sending Polled messages and
 * possibly a final FollowEnded. submit_stop runs a plain job that returns its Stopped message.
 * apply_message drops messages from another epoch and reports what the controller must do next.
 */
#include "page/chat/jobs.hpp"

#include "core/job/submit.hpp"

namespace quendry::page::chat {

std::function<bool()> follow_wait(const core::CancelToken& cancel)
{
    // The token is captured by copy, so the returned pause stays usable after the caller's
    // reference goes away.
    return [cancel] { return wait_unless_cancelled(cancel, FOLLOW_WAIT_MS); };
}

namespace {

ChatMessage message(ChatMessage::Event event, const JobContext& context, std::uint64_t id)
{
    // Every message carries the context's epoch and request, which is what lets apply_message drop
    // messages from an older sign-in.
    return ChatMessage {.event = event, .epoch = context.epoch, .request = context.request, .id = id};
}

void follow(const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const JobContext& context)
{
    // Each read is a fresh GET of the turn, and each read turn is forwarded at once as a Polled
    // message.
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
    // A cancel that arrives while the post is in flight discards its result, even a created turn.
    if (context.cancel.cancelled()) return;
    // A failed post has no turn id, so the Sent message carries 0 and its result holds the error.
    auto sent = message(ChatMessage::Event::Sent, context, created ? created->id : 0);
    sent.result = created;
    context.sink(std::move(sent));
    // Following is skipped when creation failed or the new turn is already in a final status.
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
    // The delete's result is sent whatever it is, success or error; apply_stop_result decides what
    // it means.
    stopped.result = delete_turn(client, credential, id, context.cancel);
    context.sink(std::move(stopped));
}

namespace {

template <typename Body>
core::job::JobHandle submit_turn_job(
    const core::ProvisioningWorker& worker, ChatSender results, JobInputs inputs, WaitFactory wait, Body body)
{
    return core::job::submit_cancellable_stream<ChatMessage>(worker, std::move(results),
        [inputs = std::move(inputs), wait = std::move(wait), body = std::move(body)](
            const core::CancelToken& cancel, const auto& emit) {
            // The context lives only for this call. The sink holds emit by reference, so it must
            // not be kept after body returns.
            JobContext context {
                .epoch = inputs.epoch,
                .request = inputs.request,
                .cancel = cancel,
                .sink = [&emit](ChatMessage message) { emit(std::move(message)); },
                .wait = wait(cancel),
            };
            body(inputs, context);
        });
}

} // namespace

core::job::JobHandle submit_send(const core::ProvisioningWorker& worker, ChatSender results, JobInputs inputs,
    std::string question, WaitFactory wait)
{
    return submit_turn_job(worker, std::move(results), std::move(inputs), std::move(wait),
        [question = std::move(question)](const JobInputs& in, const JobContext& context) {
            run_send_job(in.client, in.credential, question, context);
        });
}

core::job::JobHandle submit_follow(
    const core::ProvisioningWorker& worker, ChatSender results, JobInputs inputs, std::uint64_t id, WaitFactory wait)
{
    return submit_turn_job(worker, std::move(results), std::move(inputs), std::move(wait),
        [id](
            const JobInputs& in, const JobContext& context) { run_follow_job(in.client, in.credential, id, context); });
}

void submit_stop(const core::ProvisioningWorker& worker, ChatSender results, JobInputs inputs, std::uint64_t id)
{
    // A plain job returns one value instead of streaming, so the Stopped message is captured and
    // returned as the job's result.
    core::job::submit_plain<ChatMessage>(
        worker, std::move(results), [inputs = std::move(inputs), id](const core::CancelToken& never) {
            // This starts as a Stopped message with default fields, and run_stop_job then replaces
            // it through the sink.
            ChatMessage stopped {.event = ChatMessage::Event::Stopped};
            run_stop_job(inputs.client, inputs.credential, id,
                JobContext {
                    .epoch = inputs.epoch,
                    .request = inputs.request,
                    .cancel = never,
                    .sink = [&stopped](ChatMessage message) { stopped = std::move(message); },
                    .wait = [] { return true; },
                });
            return stopped;
        });
}

Applied apply_message(ChatState& state, const ChatMessage& message, std::uint64_t current_epoch)
{
    Applied applied;
    // A message from an older sign-in changes nothing, even if its request number matches.
    if (message.epoch != current_epoch) {
        applied.dropped = true;
        return applied;
    }
    // The state before the update is recorded so the flags below report changes rather than
    // current values.
    bool was_in_flight = state.turn.has_value();
    bool stop_had_failed = was_in_flight && state.turn->stop == StopState::Failed;
    switch (message.event) {
    case ChatMessage::Event::Sent:
        // A stop asked for before the turn id was known is handed back to the controller once the
        // send reports the id.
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
        // The kept draft is moved out and reset, so a restore is offered only once.
        applied.restore_draft = std::move(*state.kept_draft);
        state.kept_draft.reset();
    }
    applied.cancel_turn_job = was_in_flight && !state.turn;
    // This fires only on the change into a failed stop, not again while the stop stays failed.
    applied.focus_retry = state.turn && state.turn->stop == StopState::Failed && !stop_had_failed;
    return applied;
}

} // namespace quendry::page::chat
