/*
 * Runs the Ask page: control handlers change state_ through page::chat functions, redraw it, and
 * hand send, follow and stop jobs to the two workers. Jobs report back as ChatMessages through
 * results_. The pump's tick drains receiver_ on the main thread and applies each message in
 * dispatch_event. Every callback that widgets or the pump hold captures a weak pointer, so once
 * the controller is gone those callbacks do nothing. start_pump uses weak_from_this, so it needs
 * the controller to be owned by a shared_ptr already. Each tick also compares the sign-in with
 * what the previous tick saw, and resets the conversation on a sign-out or an account change.
 */
#include "window/chat/controller.hpp"

#include "core/channel_pump.hpp"
#include "core/main_thread.hpp"
#include "page/chat/texts.hpp"
#include "window/prompts.hpp"
#include "window/ui_glue/toast.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::chat {

namespace {

using page::chat::ChatMessage;

using Weak = std::weak_ptr<ChatController>;

// Runs `handler` on the controller while it still exists.
template <typename F> auto with(Weak weak, F handler)
{
    // Arguments are forwarded untouched, so the same helper wraps handlers of any signature (an
    // index, a string or none).
    return [weak = std::move(weak), handler = std::move(handler)](auto&&... args) {
        if (auto controller = weak.lock()) handler(*controller, std::forward<decltype(args)>(args)...);
    };
}

void on_clicked(GtkButton* button, std::function<void()> handler)
{
    // An empty std::function is skipped rather than called.
    core::gobj::connect<void(GtkButton*)>(button, "clicked", [handler = std::move(handler)](GtkButton*) {
        if (handler) handler();
    });
}

// Enter sends; Shift+Enter and every other key go on to the text view. A
// handled Enter is consumed even when nothing can be sent, so it never
// inserts a line break.
gboolean on_composer_key_pressed(const Weak& weak, guint keyval, GdkModifierType modifiers)
{
    // Both the main Return key and the keypad Enter count as Enter.
    if (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter) return FALSE;
    if (modifiers & GDK_SHIFT_MASK) return FALSE;
    if (auto controller = weak.lock()) controller->send_from_composer();
    // TRUE is returned even when the controller is gone, so Enter still never reaches the text
    // view.
    return TRUE;
}

void install_prompt_action(GtkWindow* window, const Weak& weak)
{
    // The group is inserted under "ask" and holds "prompt", which together form the "ask.prompt"
    // action; it takes a string parameter.
    auto group = core::gobj::Ref<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    auto action = core::gobj::Ref<GSimpleAction>::adopt(g_simple_action_new("prompt", G_VARIANT_TYPE_STRING));
    // The closure holds the window only weakly.
    auto held = core::gobj::WeakRef<GtkWindow>(window);
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        action.get(), "activate", [weak, held](GSimpleAction*, GVariant* parameter) {
            auto window = held.upgrade();
            // Both the window and the controller must still exist before the prompt is handled.
            if (!window || weak.expired()) return;
            prompts::on_prompt_action(window.get(), parameter, [weak](std::string text) {
                if (auto controller = weak.lock()) controller->restore_prompt(text);
            });
        });
    g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(action.get()));
    gtk_widget_insert_action_group(GTK_WIDGET(window), "ask", G_ACTION_GROUP(group.get()));
}

} // namespace

ChatController::ChatController(ChatView view, page::chat::ChatClient client, ControllerInputs inputs)
    : view_(std::move(view))
    , client_(std::move(client))
    , inputs_(std::move(inputs))
    , turn_worker_(core::spawn_worker())
    , stop_worker_(core::spawn_worker())
{
    // The sender goes to the jobs with each submission; the receiver stays here and is drained by
    // tick.
    auto [tx, rx] = core::channel::make_channel<ChatMessage>();
    results_ = std::move(tx);
    receiver_ = std::move(rx);
    // Starting from the current epoch, with had_credential_ false, means the first tick reports no
    // change. A sign-in seen after that with the same epoch is not a change either.
    seen_epoch_ = inputs_.epoch->load();
}

ChatController::~ChatController()
{
    teardown();
}

void ChatController::start_pump(const core::Ticker& ticker)
{
    Weak weak = weak_from_this();
    // Until start_pump runs these functions are empty, and the transcript buttons check for that
    // before calling, so a render before this leaves its buttons inert.
    row_actions_ = RowActions {
        .ask_again = with(weak, [](ChatController& c, std::size_t index) { c.ask_again(index); }),
        .check_again = with(weak, [](ChatController& c) { c.check_again(); }),
        .toast = with(weak, [](ChatController& c, const std::string& text) { c.toast(text); }),
    };
    pump_.start(
        ticker, core::channel::PAGE_PUMP_MS,
        [weak] {
            if (auto controller = weak.lock()) controller->tick();
        },
        [this] { return receiver_.quiet(); });
    // The receiver is given the pump's waker, and the credential watch below is given the same
    // waker.
    receiver_.set_wake(pump_.waker());
    // A sign-out or another account is followed at the next tick.
    if (inputs_.credential) credential_watch_ = inputs_.credential->watch(pump_.waker());
}

void ChatController::teardown()
{
    // The destructor also calls this. Cancelling the turn job comes first, before the pump stops.
    turn_job_.cancel();
    credential_watch_.reset();
    pump_.stop();
}

void ChatController::render()
{
    render_conversation(view_, state_, row_actions_);
}

void ChatController::tick()
{
    core::assert_main_thread();
    // Messages are applied before the sign-in check, and apply_message gets the current epoch,
    // which lets it mark a message as dropped.
    receiver_.drain([this](ChatMessage message) { dispatch_event(std::move(message)); });
    follow_sign_in();
}

void ChatController::dispatch_event(ChatMessage message)
{
    auto applied = page::chat::apply_message(state_, message, inputs_.epoch->load());
    if (applied.dropped) return;
    if (applied.restore_draft) {
        // A returned draft fills the composer only when the composer is empty.
        if (composer_text(view_.composer).empty()) {
            set_composer_text(view_.composer, *applied.restore_draft);
        } else {
            // Blanks of the person's own stay, and the draft stays what the
            // composer shows: a later Send must not send an unseen question.
            state_.draft = composer_text(view_.composer);
        }
    }
    // A final answer or a stop may arrive while following still runs.
    if (applied.cancel_turn_job) turn_job_ = core::job::JobHandle();
    render();
    if (applied.focus_retry) gtk_widget_grab_focus(GTK_WIDGET(view_.composer.retry.get()));
    // The deferred stop goes out after the render, under the request of the message that carried
    // it.
    if (applied.deferred_stop) submit_stop(message.request, *applied.deferred_stop);
}

void ChatController::follow_sign_in()
{
    auto epoch = inputs_.epoch->load();
    bool held = inputs_.credential->has_value();
    // A change is a new epoch, or a credential held last tick that is gone now. For example, a
    // first sign-in under the same epoch (had false, held true) is not a change.
    bool changed = epoch != seen_epoch_ || (had_credential_ && !held);
    seen_epoch_ = epoch;
    had_credential_ = held;
    if (!changed) return;
    // Any turn still being followed is let go before the state is reset.
    turn_job_ = core::job::JobHandle();
    page::chat::reset_state(state_);
    // std::exchange reads the flag and clears it in one step, so the composer is emptied once per
    // reset.
    if (std::exchange(state_.clear_composer, false)) set_composer_text(view_.composer, {});
    render();
}

std::optional<page::chat::JobInputs> ChatController::job_inputs(std::uint64_t request) const
{
    // Without a credential no job can be built; otherwise the job gets the client, the credential
    // and the current epoch.
    if (!*inputs_.credential) return std::nullopt;
    return page::chat::JobInputs {
        .client = client_,
        .credential = **inputs_.credential,
        .epoch = inputs_.epoch->load(),
        .request = request,
    };
}

void ChatController::submit_stop(std::uint64_t request, std::uint64_t id)
{
    if (auto inputs = job_inputs(request)) page::chat::submit_stop(stop_worker_, results_, std::move(*inputs), id);
}

void ChatController::toast(const std::string& text)
{
    ui_glue::show_toast(inputs_.toast_overlay.get(), text);
}

void ChatController::send_from_composer()
{
    core::assert_main_thread();
    // send_draft is told whether a credential is held and returns no turn when it cannot start
    // one.
    auto started = page::chat::send_draft(state_, inputs_.credential->has_value());
    // Without a turn (no credential) the person's words stay where they are.
    if (!started) return;
    auto inputs = job_inputs(started->request);
    render();
    turn_job_ = page::chat::submit_send(turn_worker_, results_, std::move(*inputs), started->question, follow_wait_);
    // Clearing the composer fires the buffer's "changed" signal, which calls prompt_changed with
    // "" and renders again.
    set_composer_text(view_.composer, {});
}

void ChatController::prompt_changed(std::string text)
{
    core::assert_main_thread();
    state_.draft = std::move(text);
    render();
}

void ChatController::stop_turn()
{
    core::assert_main_thread();
    // A stop goes out only for a live turn that has no stop in progress; a second press is
    // ignored.
    if (!state_.turn || state_.turn->stop != page::chat::StopState::None) return;
    auto id = page::chat::stop_turn(state_);
    render();
    // stop_turn may hand back no id, and then nothing is submitted.
    if (id) submit_stop(page::chat::current_request(state_), *id);
}

void ChatController::retry_stop()
{
    core::assert_main_thread();
    auto id = page::chat::retry_stop(state_);
    if (!id) return;
    render();
    submit_stop(page::chat::current_request(state_), *id);
}

void ChatController::ask_again(std::size_t index)
{
    core::assert_main_thread();
    // The credential is checked before reask_turn, so without one the state is left untouched.
    if (!inputs_.credential->has_value()) return;
    auto started = page::chat::reask_turn(state_, index);
    if (!started) return;
    auto inputs = job_inputs(started->request);
    render();
    turn_job_ = page::chat::submit_send(turn_worker_, results_, std::move(*inputs), started->question, follow_wait_);
    // Focus goes back to the composer after the Ask again button is pressed.
    gtk_widget_grab_focus(GTK_WIDGET(view_.composer.text_view.get()));
}

void ChatController::check_again()
{
    core::assert_main_thread();
    if (!inputs_.credential->has_value()) return;
    auto resumed = page::chat::resume_last_turn(state_);
    if (!resumed) return;
    auto inputs = job_inputs(resumed->request);
    render();
    // The resumed turn is followed by its id rather than asked again.
    turn_job_ = page::chat::submit_follow(turn_worker_, results_, std::move(*inputs), resumed->id, follow_wait_);
}

void ChatController::leave_ai_off()
{
    core::assert_main_thread();
    state_.notice = {};
    state_.ai_off = false;
    render();
}

void ChatController::refresh_ai_off()
{
    core::assert_main_thread();
    const auto& choice = *inputs_.ai_choice;
    // A recorded choice counts only when it belongs to the current epoch; a Declined choice from
    // an earlier sign-in leaves ai_off false.
    state_.ai_off
        = choice && choice->epoch == inputs_.epoch->load() && choice->choice == account::auth::AiChoice::Declined;
    render();
}

void ChatController::restore_prompt(const std::string& text)
{
    core::assert_main_thread();
    auto* text_view = GTK_WIDGET(view_.composer.text_view.get());
    // Placed writes the text and puts the cursor at its end. KeptDraft leaves the person's draft
    // and says so in a toast. ComposerOff moves focus to Open Settings.
    switch (page::chat::place_prompt(state_, text)) {
    case page::chat::PlacePrompt::Placed: {
        set_composer_text(view_.composer, text);
        auto* buffer = gtk_text_view_get_buffer(view_.composer.text_view.get());
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        gtk_text_buffer_place_cursor(buffer, &end);
        ui_glue::focus_later(text_view);
        break;
    }
    case page::chat::PlacePrompt::KeptDraft:
        toast(std::string(page::chat::KEPT_DRAFT_TOAST));
        ui_glue::focus_later(text_view);
        break;
    case page::chat::PlacePrompt::ComposerOff:
        ui_glue::focus_later(GTK_WIDGET(view_.open_settings.get()));
        break;
    }
    render();
}

void connect_page(GtkWindow* window, const ChatView& view, const std::shared_ptr<ChatController>& controller)
{
    Weak weak = controller;
    auto* buffer = gtk_text_view_get_buffer(view.composer.text_view.get());
    // Every buffer edit, typed or set by the controller, passes the whole text to prompt_changed;
    // a null text is passed as "".
    core::gobj::connect<void(GtkTextBuffer*)>(buffer, "changed", [weak](GtkTextBuffer* changed) {
        auto controller = weak.lock();
        if (!controller) return;
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(changed, &start, &end);
        core::gobj::GStr text(gtk_text_buffer_get_text(changed, &start, &end, FALSE));
        controller->prompt_changed(text.get() ? text.get() : "");
    });

    auto* keys = gtk_event_controller_key_new();
    // Ahead of the text view's own handling, which would insert the line.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    core::gobj::connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", [weak](GtkEventControllerKey*, guint keyval, guint, GdkModifierType modifiers) {
            return on_composer_key_pressed(weak, keyval, modifiers);
        });
    gtk_widget_add_controller(GTK_WIDGET(view.composer.text_view.get()), keys);

    on_clicked(view.composer.send.get(), with(weak, [](ChatController& c) { c.send_from_composer(); }));
    on_clicked(view.composer.stop.get(), with(weak, [](ChatController& c) { c.stop_turn(); }));
    on_clicked(view.composer.retry.get(), with(weak, [](ChatController& c) { c.retry_stop(); }));
    auto held = core::gobj::WeakRef<GtkWindow>(window);
    // Open Settings needs no controller: it activates the window's "nav-settings" action, if the
    // window still exists and has one.
    on_clicked(view.open_settings.get(), [held] {
        auto window = held.upgrade();
        if (window && G_IS_ACTION_MAP(window.get())) {
            if (auto action = ui_glue::lookup_action(G_ACTION_MAP(window.get()), "nav-settings")) {
                g_action_activate(action.get(), nullptr);
            }
        }
    });
    on_clicked(view.try_again.get(), with(weak, [](ChatController& c) { c.leave_ai_off(); }));
    // The page's "map" signal re-reads the AI choice whenever the page is shown.
    core::gobj::connect<void(GtkWidget*)>(
        GTK_WIDGET(view.page.get()), "map", with(weak, [](ChatController& c, GtkWidget*) { c.refresh_ai_off(); }));
    // The prompt action is installed only when there is a controller.
    if (controller && window) install_prompt_action(window, weak);
}

} // namespace quendry::window::chat
