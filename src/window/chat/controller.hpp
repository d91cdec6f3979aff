// The Ask controller: the conversation state, two workers (one sends and
// follows turns, the other stops them, so a stop goes out while a turn is
// being followed), the result channel and its 100 ms pump, and the handlers
// of the page's controls. Main thread only; the jobs get copies.
#pragma once

#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/job/handle.hpp"
#include "core/ticker.hpp"
#include "core/worker.hpp"
#include "page/chat/jobs.hpp"
#include "page/common/ai_choice.hpp"
#include "page/common/credential.hpp"
#include "window/chat/view.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>

namespace quendry::window::chat {

struct ControllerInputs {
    page::common::CredentialCell credential;
    page::common::CredentialEpoch epoch;
    page::common::AiChoiceState ai_choice;
    Ref<AdwToastOverlay> toast_overlay;
};

class ChatController : public std::enable_shared_from_this<ChatController> {
public:
    ChatController(ChatView view, page::chat::ChatClient client, ControllerInputs inputs);
    ~ChatController();
    ChatController(const ChatController&) = delete;
    ChatController& operator=(const ChatController&) = delete;

    void start_pump(const core::Ticker& ticker = core::main_loop_ticker());
    // One pump tick: applies the jobs' events, then follows the sign-in.
    void tick();
    // Cancels the turn job and ends the pump.
    void teardown();
    // Tests replace the one-second pause between reads of a turn.
    void set_follow_wait(page::chat::WaitFactory wait) { follow_wait_ = std::move(wait); }

    const page::chat::ChatState& state() const { return state_; }

    // Handlers of the page's controls.
    void send_from_composer();
    void prompt_changed(std::string text);
    void stop_turn();
    void retry_stop();
    void ask_again(std::size_t index);
    void check_again();
    void leave_ai_off();
    void refresh_ai_off();
    void restore_prompt(const std::string& text);

private:
    void render();
    void dispatch_event(page::chat::ChatMessage message);
    void follow_sign_in();
    std::optional<page::chat::JobInputs> job_inputs(std::uint64_t request) const;
    void submit_stop(std::uint64_t request, std::uint64_t id);
    void toast(const std::string& text);

    ChatView view_;
    page::chat::ChatClient client_;
    ControllerInputs inputs_;
    page::chat::ChatState state_ = page::chat::new_state();
    RowActions row_actions_;
    page::chat::WaitFactory follow_wait_ = page::chat::follow_wait;

    core::ProvisioningWorker turn_worker_;
    core::ProvisioningWorker stop_worker_;
    page::chat::ChatSender results_;
    core::channel::Receiver<page::chat::ChatMessage> receiver_;
    core::job::JobHandle turn_job_;
    core::channel::Pump pump_;
    page::common::CredentialState::Watch credential_watch_;

    // What the previous tick saw of the sign-in.
    std::uint64_t seen_epoch_ = 0;
    bool had_credential_ = false;
};

// Connects the page's controls; with a controller, also installs "ask.prompt"
// on the window. Without one (no API address) only Open Settings works.
void connect_page(GtkWindow* window, const ChatView& view, const std::shared_ptr<ChatController>& controller);

} // namespace quendry::window::chat
