/*
 * Runs the Today page from one pump tick. Each tick drains finished requests, loads the tile order
 * of an account that just answered, follows sign-in changes, applies queued card commands, starts
 * a refresh when the gate says one is due, renders only when the (generation, arrangement
 * revision) pair moved, refreshes the status line and sets a one-shot timer for the next due
 * refresh. init_controller builds the shared resident state even without an API address, and hooks
 * the refresh action, window destruction and page mapping to the controller through weak pointers.
 */
#include "window/today/controller.hpp"

#include "core/gobj.hpp"
#include "core/main_thread.hpp"
#include "page/today/gate.hpp"
#include "page/today/texts.hpp"
#include "window/actions.hpp"

namespace quendry::window::today {

namespace {

using namespace page::today;

void set_text_if_changed(GtkLabel* label, const std::string& text)
{
    if (text != gtk_label_get_text(label)) gtk_label_set_text(label, text.c_str());
}

// The date and the last-update line; an idle tick changes no widget.
void update_status_line(const TodayView& view, const page::common::LocalDateTime& wall, Instant now,
    const std::optional<Instant>& last_success)
{
    set_text_if_changed(view.date_label.get(), date_text(wall));
    std::optional<std::chrono::seconds> since;
    // since stays empty until some refresh has succeeded; when updated_text yields no text the
    // label is hidden and its old text is left as it was.
    if (last_success) since = std::chrono::duration_cast<std::chrono::seconds>(now - *last_success);
    auto updated = updated_text(since);
    if (updated) set_text_if_changed(view.updated_label.get(), *updated);
    bool visible = updated.has_value();
    if (gtk_widget_get_visible(GTK_WIDGET(view.updated_label.get())) != visible) {
        gtk_widget_set_visible(GTK_WIDGET(view.updated_label.get()), visible);
    }
}

} // namespace

Clocks system_clocks()
{
    // The monotonic clock drives scheduling, the wall clock the date text and merged answers, and
    // jitter feeds schedule_next_refresh.
    return Clocks {[] { return std::chrono::steady_clock::now(); }, [] { return page::common::local_now(); },
        [] { return jitter_factor(); }};
}

TodayController::TodayController(const TodayPage& page, TodayClient client, CredentialCell credential,
    ResidentContext resident, std::shared_ptr<quendry::onboarding::FirstRunState> first_run, Clocks clocks)
    : page_(page)
    , client_(std::move(client))
    , resident_(std::move(resident))
    , first_run_(std::move(first_run))
    , clocks_(std::move(clocks))
    , arrangement_(new_arrangement(first_run_ ? first_run_->state_dir : std::nullopt))
    , fetch_(core::spawn_worker(), std::move(credential))
{
    fetch_.set_merge([this](std::optional<TodayPayload>& data, TodayMessage&& message) {
        return merge_answer(data, std::move(message), clocks_.wall());
    });
    // The observer sees each answer before the merge above is applied to it.
    fetch_.set_observer([this](const TodayMessage& message) { observe(message); });
}

TodayController::~TodayController()
{
    // The pump's callbacks capture this, so they must be stopped before the members go.
    stop();
}

void TodayController::start_pump()
{
    fetch_.start(clocks_.ticker, core::channel::PAGE_PUMP_MS, [this] { tick(); }, [this] { return busy(); });
    // Gives the resident state a way to bring the tick back, used by the power-saver monitor,
    // refresh_on_map and schedule_wake_refresh.
    resident_->wake = fetch_.pump().waker();
}

void TodayController::stop()
{
    fetch_.stop();
    next_due_timer_.reset();
    next_due_.reset();
}

bool TodayController::busy() const
{
    // A mapped page is always busy so its status line keeps ticking.
    if (gtk_widget_get_mapped(GTK_WIDGET(page_.page.get()))) return true;
    if (page_.view->command_queue && !page_.view->command_queue->empty()) return true;
    if (!fetch_.signed_in()) return false;
    // Signed out, no refresh can be waiting.
    return refresh_waiting(resident_->gate, clocks_.monotonic(), power_saver_active(resident_));
}

void TodayController::plan_next_due(Instant now)
{
    auto due = next_due(resident_->gate);
    // An unchanged due time keeps the timer already set, so each tick does not re-arm it.
    if (due == next_due_) return;
    next_due_ = due;
    next_due_timer_.reset();
    // With nothing due, or a due time already past, no timer is set; the tick's own refresh_due
    // check handles the past case.
    if (!due || *due <= now) return;
    // Rounding up keeps the timer from firing early: 1.2 ms left waits 2 ms. The cast clamps to
    // the guint range the ticker takes.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    auto interval = static_cast<guint>(std::min<std::int64_t>(wait, G_MAXUINT));
    next_due_timer_ = clocks_.ticker(interval, [this] {
        // Forgetting the due time lets the next plan_next_due set a fresh timer even if the gate
        // reports the same time.
        next_due_.reset();
        fetch_.pump().wake();
        return false;
    });
}

TodayFetch::TaskFactory TodayController::request_task() const
{
    // The task captures copies of the client, the current credential and the request number, so a
    // later sign-in change does not alter a request already made.
    return [this](const std::monostate&, std::uint64_t number) {
        return TodayFetch::Task(
            [client = client_, credential = *fetch_.credential(), number](
                const core::CancelToken& cancel) { return get_today(client, credential, number, cancel); });
    };
}

void TodayController::on_refresh()
{
    core::assert_main_thread();
    fetch_.request_refresh(request_task());
}

// Each current answer, just before it is merged: the refresh schedule and
// the failure notice follow it, and a profile completes the first run.
void TodayController::observe(const TodayMessage& message)
{
    // The schedule and the failure notice each get their own classification of the same answer.
    record_refresh_outcome(resident_, clocks_.monotonic(), classify_schedule_outcome(message),
        classify_notice_outcome(message), clocks_.jitter());
    if (!message.profile) return;
    if (first_run_) onboarding::complete_first_run(*first_run_, message.profile->id);
    // Read by tick right after the drain to load that account's tile order.
    answered_account_ = message.profile->id;
}

void TodayController::follow_sign_in(Instant now)
{
    using page::common::SignInChange;
    auto change = fetch_.follow_sign_in();
    // After a sign-out or an account switch the old account's schedule, notice and tile order are
    // cleared; a new sign-in makes a foreground refresh due at once.
    if (change == SignInChange::SignedOut || change == SignInChange::Switched) {
        reset_resident_context(resident_);
        reset_arrangement(*arrangement_);
    }
    if (change == SignInChange::SignedIn || change == SignInChange::Switched) make_foreground_due(resident_->gate, now);
}

void TodayController::render_if_changed(bool command_accepted)
{
    const auto& view = *page_.view;
    // While a card menu is open the page is not rebuilt under it, unless one of its commands was
    // just accepted.
    if (card_menu_open(view) && !command_accepted) return;
    const auto& state = fetch_.slot();
    // For example, generation 5 with revision 2 renders once; an accepted move raises the revision
    // to 3 and the next tick renders again.
    std::pair<std::uint64_t, std::uint64_t> pair {state.generation(), arrangement_revision(*arrangement_)};
    if (resident_->last_rendered == pair) return;
    resident_->last_rendered = pair;
    auto had_focus = focused_card(view);
    auto [order, epoch] = arrangement_order(*arrangement_);
    render_page(state, view, page_.top_stack.get(), order, epoch);
    // A focus set by a command wins over the card that had focus before the render.
    auto pending = std::exchange(arrangement_->store.focus, std::nullopt);
    restore_card_focus(view, pending ? pending : had_focus);
}

void TodayController::tick()
{
    core::assert_main_thread();
    auto now = clocks_.monotonic();
    auto wall = clocks_.wall();

    // Cleared before the drain so only an answer from this drain loads a tile order.
    answered_account_.reset();
    fetch_.drain();
    // Loading before apply_record_commands makes this tick's commands edit the answering account's
    // layout.
    if (answered_account_ && first_run_) load_arrangement(*arrangement_, *first_run_, *answered_account_);

    follow_sign_in(now);

    bool accepted = apply_record_commands(*arrangement_, page_.view->command_queue);

    const auto& state = fetch_.slot();
    // This check follows follow_sign_in, so a refresh made due by a new sign-in is sent in the
    // same tick.
    if (refresh_due(resident_->gate, now, state.loading(), power_saver_active(resident_)) && fetch_.signed_in()) {
        send_zone_report(resident_, *fetch_.credential());
        fetch_.refresh(request_task());
    }

    render_if_changed(accepted);
    update_status_line(*page_.view, wall, now, *resident_->last_success);
    g_simple_action_set_enabled(page_.refresh.get(), fetch_.signed_in() && !state.loading());
    // Planned last, after a refresh may have moved the schedule.
    plan_next_due(now);
}

TodayHandle init_controller(AdwApplicationWindow* window, const TodayPage& page,
    const std::optional<std::string>& api_base_url, CredentialCell credential, std::shared_ptr<Notifier> notifier,
    std::shared_ptr<bool> window_visible, std::shared_ptr<bool> notifications_enabled,
    std::shared_ptr<quendry::onboarding::FirstRunState> first_run, LastSuccessCell last_success, Clocks clocks,
    bool start_pump)
{
    if (window) g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(page.refresh.get()));
    TodayHandle handle;
    handle.resident = new_resident_context(std::move(notifier), std::move(window_visible),
        std::move(notifications_enabled), std::move(last_success), clocks.monotonic);
    // Without an API address or a usable client the handle holds only the resident state and no
    // controller.
    if (!api_base_url) return handle;
    auto client = new_client(*api_base_url);
    if (!client) return handle;
    if (!credential) credential = page::common::new_credential_cell();
    handle.controller = std::make_shared<TodayController>(
        page, std::move(*client), std::move(credential), handle.resident, std::move(first_run), std::move(clocks));
    if (start_pump) handle.controller->start_pump();
    std::weak_ptr<TodayController> weak = handle.controller;
    // The window's action group goes with the window while this controller
    // may live on until the page's state is freed: a tick after that would
    // announce the refresh action's state to a group that no longer exists.
    if (window) {
        // Stopping on window destruction keeps later ticks from touching the refresh action after
        // the window's action group is gone.
        core::gobj::connect<void(GtkWidget*)>(GTK_WIDGET(window), "destroy", [weak](GtkWidget*) {
            if (auto controller = weak.lock()) controller->stop();
        });
    }
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page.refresh.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto controller = weak.lock()) controller->on_refresh();
        });
    // The status line ticks while the page is on screen.
    core::gobj::connect<void(GtkWidget*)>(GTK_WIDGET(page.page.get()), "map", [weak](GtkWidget*) {
        if (auto controller = weak.lock()) controller->wake();
    });
    return handle;
}

void teardown(TodayHandle& handle)
{
    if (handle.controller) handle.controller->stop();
    // Also withdraws any failure notice and cancels pending reports.
    if (handle.resident) reset_resident_context(handle.resident);
}

} // namespace quendry::window::today
