// The bodies of the Ask page's jobs (send, follow, stop), the events they
// send back, and how one event is applied to the conversation on the main
// thread.
#pragma once

#include "core/channel.hpp"
#include "core/job/handle.hpp"
#include "core/secure_string.hpp"
#include "core/worker.hpp"
#include "core/worker_cancel.hpp"
#include "page/chat/request.hpp"
#include "page/chat/state.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quendry::page::chat {

struct ChatMessage {
    enum class Event : std::uint8_t { Sent, Polled, Stopped, FollowEnded };
    Event event;
    // The sign-in the job was started under and the request number it carries.
    std::uint64_t epoch = 0;
    std::uint64_t request = 0;
    std::uint64_t id = 0; // Polled, Stopped, FollowEnded
    TurnResult result = std::unexpected(api::PageClientError {}); // Sent, Polled (always a turn), Stopped
    FollowOutcome outcome = FollowOutcome::Settled; // FollowEnded
};

using ChatSink = std::function<void(ChatMessage)>;

struct JobContext {
    std::uint64_t epoch;
    std::uint64_t request;
    core::CancelToken cancel;
    ChatSink sink;
    // The pause before each read of the follow loop; false when cancelled.
    std::function<bool()> wait;
};

inline constexpr int FOLLOW_WAIT_MS = 1000;

// The production pause: one second, cut short by a cancel.
std::function<bool()> follow_wait(const core::CancelToken& cancel);

void run_send_job(const ChatClient& client, const core::SecretString& credential, const std::string& question,
    const JobContext& context);
void run_follow_job(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const JobContext& context);
void run_stop_job(
    const ChatClient& client, const core::SecretString& credential, std::uint64_t id, const JobContext& context);

// Submitting the jobs on the controller's workers. Each job gets its own
// copies: the client, the credential (wiped when the job ends), the sign-in
// epoch and the request number.
using ChatSender = core::channel::Sender<ChatMessage>;
// Makes the follow loop's pause for a job from its cancel token; tests pass
// one that does not take a real second.
using WaitFactory = std::function<std::function<bool()>(const core::CancelToken&)>;

struct JobInputs {
    ChatClient client;
    core::SecretString credential;
    std::uint64_t epoch = 0;
    std::uint64_t request = 0;
};

// Send (and Ask again): create the turn, then follow it. Cancellable.
core::job::JobHandle submit_send(const core::ProvisioningWorker& worker, ChatSender results, JobInputs inputs,
    std::string question, WaitFactory wait = follow_wait);
// Check again: follow a turn already created. Cancellable.
core::job::JobHandle submit_follow(const core::ProvisioningWorker& worker, ChatSender results, JobInputs inputs,
    std::uint64_t id, WaitFactory wait = follow_wait);
// Stop: runs to its end, so a stop goes out even when following ends.
void submit_stop(const core::ProvisioningWorker& worker, ChatSender results, JobInputs inputs, std::uint64_t id);

// What the controller does after an event was applied.
struct Applied {
    bool dropped = false; // another sign-in's event: nothing changed
    bool cancel_turn_job = false; // the turn in flight ended
    bool focus_retry = false; // the stop failed just now
    std::optional<std::uint64_t> deferred_stop {}; // a stop wanted before the id was known
    // A question put back after a failed send, for an empty composer.
    std::optional<std::string> restore_draft {};
};

Applied apply_message(ChatState& state, const ChatMessage& message, std::uint64_t current_epoch);

} // namespace quendry::page::chat
