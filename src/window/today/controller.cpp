#include "window/today/controller.hpp"

#include "account/provisioning/job/submit.hpp"
#include "account/provisioning/worker.hpp"
#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "page/today/gate.hpp"
#include "page/today/texts.hpp"
#include "window/actions.hpp"

namespace quendry::window::today {

namespace {

using namespace page::today;
namespace job = account::provisioning::job;

void set_text_if_changed(GtkLabel* label, const std::string& text)
{
    if (text != gtk_label_get_text(label)) gtk_label_set_text(label, text.c_str());
}

// The date and the last-update line; an idle tick changes no widget.
void update_status_line(const TodayView& view, const window::page_text::LocalDateTime& wall, Instant now,
    const std::optional<Instant>& last_success)
{
    set_text_if_changed(view.date_label.get(), date_text(wall));
    std::optional<std::chrono::seconds> since;
    if (last_success) since = std::chrono::duration_cast<std::chrono::seconds>(now - *last_success);
    auto updated = updated_text(since);
    if (updated) set_text_if_changed(view.updated_label.get(), *updated);
    bool visible = updated.has_value();
    if (gtk_widget_get_visible(GTK_WIDGET(view.updated_label.get())) != visible) {
        gtk_widget_set_visible(GTK_WIDGET(view.updated_label.get()), visible);
    }
}

} // namespace

struct TodayController::Channel {
    account::provisioning::ProvisioningWorker worker;
    core::channel::Sender<TodayMessage> sender;
    core::channel::Receiver<TodayMessage> receiver;
    job::JobHandle job;
};

Clocks system_clocks()
{
    return Clocks {
        [] { return std::chrono::steady_clock::now(); }, [] { return local_now(); }, [] { return jitter_factor(); }};
}

TodayController::TodayController(const TodayPage& page, TodayClient client, CredentialCell credential,
    ResidentContext resident, std::shared_ptr<quendry::onboarding::FirstRunState> first_run, Clocks clocks)
    : page_(page)
    , client_(std::move(client))
    , credential_(std::move(credential))
    , resident_(std::move(resident))
    , first_run_(std::move(first_run))
    , clocks_(std::move(clocks))
    , arrangement_(new_arrangement(first_run_ ? first_run_->state_dir : std::nullopt))
    , channel_(std::make_unique<Channel>())
{
    channel_->worker = account::provisioning::spawn_worker();
    auto [tx, rx] = core::channel::make_channel<TodayMessage>();
    channel_->sender = std::move(tx);
    channel_->receiver = std::move(rx);
}

TodayController::~TodayController()
{
    stop();
}

void TodayController::start_pump()
{
    timer_ = core::gobj::add_timeout(core::channel::PAGE_PUMP_MS, [this] {
        tick();
        return true;
    });
}

void TodayController::stop()
{
    channel_->job.cancel();
    timer_.reset();
}

void TodayController::submit_refresh(const core::SecretString& credential)
{
    auto number = begin_fetch(state_);
    channel_->job = job::submit_cancellable<TodayMessage>(
        channel_->worker, channel_->sender, [client = client_, credential, number](const core::CancelToken& cancel) {
            return get_today(client, credential, number, cancel);
        });
}

void TodayController::on_refresh()
{
    if (state_.loading || !*credential_) return;
    core::SecretString copy = **credential_;
    submit_refresh(copy);
}

void TodayController::follow_sign_in(Instant now)
{
    const auto& current = *credential_;
    if (!current && !last_seen_) return;
    if (!current) {
        channel_->job.cancel();
        reset_state(state_);
        reset_resident_context(resident_);
        reset_arrangement(*arrangement_);
        last_seen_.reset();
        return;
    }
    if (!last_seen_ || !(*last_seen_ == *current)) {
        make_foreground_due(resident_->gate, now);
        last_seen_ = *current; // the replaced copy zeroes itself
    }
}

void TodayController::render_if_changed(bool command_accepted)
{
    const auto& view = *page_.view;
    if (card_menu_open(view) && !command_accepted) return;
    std::pair<std::uint64_t, std::uint64_t> pair {state_.generation, arrangement_revision(*arrangement_)};
    if (resident_->last_rendered == pair) return;
    resident_->last_rendered = pair;
    auto had_focus = focused_card(view);
    auto [order, epoch] = arrangement_order(*arrangement_);
    render_page(state_, view, page_.top_stack.get(), order, epoch);
    auto pending = std::exchange(arrangement_->store.focus, std::nullopt);
    restore_card_focus(view, pending ? pending : had_focus);
}

void TodayController::tick()
{
    auto now = clocks_.monotonic();
    auto wall = clocks_.wall();

    std::optional<std::int64_t> account;
    channel_->receiver.drain([&](TodayMessage message) {
        auto schedule = classify_schedule_outcome(message);
        auto notice = classify_notice_outcome(message);
        std::optional<std::int64_t> id;
        if (message.profile) id = message.profile->id;
        if (!apply_fetch_result(state_, std::move(message), wall)) return;
        record_refresh_outcome(resident_, now, schedule, notice, clocks_.jitter());
        if (id) {
            if (first_run_) onboarding::complete_first_run(*first_run_, *id);
            account = id;
        }
    });
    if (account && first_run_) load_arrangement(*arrangement_, *first_run_, *account);

    follow_sign_in(now);

    bool accepted = apply_record_commands(*arrangement_, page_.view->command_queue);

    if (refresh_due(resident_->gate, now, state_.loading, power_saver_active(resident_)) && *credential_) {
        core::SecretString copy = **credential_;
        send_zone_report(resident_, copy);
        submit_refresh(copy);
    }

    render_if_changed(accepted);
    update_status_line(*page_.view, wall, now, *resident_->last_success);
    g_simple_action_set_enabled(page_.refresh.get(), credential_->has_value() && !state_.loading);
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
    if (!api_base_url) return handle;
    auto client = new_client(*api_base_url);
    if (!client) return handle;
    if (!credential) credential = std::make_shared<std::optional<core::SecretString>>();
    handle.controller = std::make_shared<TodayController>(
        page, std::move(*client), std::move(credential), handle.resident, std::move(first_run), std::move(clocks));
    if (start_pump) handle.controller->start_pump();
    std::weak_ptr<TodayController> weak = handle.controller;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page.refresh.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto controller = weak.lock()) controller->on_refresh();
        });
    return handle;
}

void teardown(TodayHandle& handle)
{
    if (handle.controller) handle.controller->stop();
    if (handle.resident) reset_resident_context(handle.resident);
}

} // namespace quendry::window::today
