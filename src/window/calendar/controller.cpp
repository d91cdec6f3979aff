/*
 * Connects a calendar page to an agenda fetch. The refresh action and the page's "showing" signal
 * queue requests built by request_task. The pump started by start_pump calls tick on each period.
 * tick drains results, follows the sign-in state, re-renders when the slot's generation or the
 * local agenda's change count moved, and enables refresh only while signed in and idle. stop
 * clears the page's toggle callback and stops the fetch. The destructor calls stop, so the
 * captured `this` is not used afterwards.
 */
#include "window/calendar/controller.hpp"

#include "core/gobj.hpp"
#include "core/main_thread.hpp"

#include <chrono>

namespace quendry::window::calendar {

using namespace page::calendar;

// A missing local agenda becomes an empty one, and a missing clock reads the system clock.
CalendarController::CalendarController(
    const CalendarPage& page, CalendarClient client, CredentialCell credential, LocalAgendaCell local, UtcClock clock)
    : page_(page)
    , client_(std::move(client))
    , local_(local ? std::move(local) : std::make_shared<LocalAgenda>())
    , clock_(clock ? std::move(clock) : UtcClock([] { return core::UtcInstant(std::chrono::system_clock::now()); }))
    , fetch_(core::spawn_worker(), std::move(credential))
{
    // A calendar the new answer no longer lists cannot stay switched off.
    fetch_.set_observer([this](const AgendaFetch::Message& message) {
        // Each fetched answer prunes the hidden-calendar key against the calendars it lists.
        if (message.outcome) fetch_.slot().set_key(pruned(fetch_.slot().key(), *message.outcome));
    });
    *page_.agenda.toggle = [this](const std::string& key) { toggle_hidden(key); };
}

CalendarController::~CalendarController()
{
    stop();
}

void CalendarController::start_pump(const core::Ticker& ticker)
{
    // Local agenda publishes wake the pump, so local changes render without waiting for the next
    // period.
    fetch_.start(ticker, core::channel::PAGE_PUMP_MS, [this] { tick(); });
    if (local_) local_->on_publish(fetch_.pump().waker());
}

void CalendarController::stop()
{
    *page_.agenda.toggle = nullptr;
    fetch_.stop();
}

AgendaFetch::TaskFactory CalendarController::request_task() const
{
    // The credential and the agenda span are captured when the task is made, so a task already
    // running keeps the credential it started with.
    return [this](const HiddenSet&, std::uint64_t) {
        return AgendaFetch::Task(
            [client = client_, credential = *fetch_.credential(), span = agenda_span(clock_())](
                const core::CancelToken& cancel) { return get_agenda(client, credential, span, cancel); });
    };
}

void CalendarController::on_refresh()
{
    core::assert_main_thread();
    fetch_.request_refresh(request_task());
}

void CalendarController::on_shown()
{
    core::assert_main_thread();
    fetch_.load_if_empty(request_task());
}

void CalendarController::toggle_hidden(const std::string& key)
{
    core::assert_main_thread();
    auto& slot = fetch_.slot();
    // Toggling touches only the slot's key.
    slot.set_key_shown(toggled(slot.key(), key));
    // No request goes out: the next tick renders what is left shown.
    fetch_.pump().wake();
}

void CalendarController::render_if_changed()
{
    const auto& slot = fetch_.slot();
    // The pair of slot generation and local change count is compared with the last render. If
    // neither moved, the render is skipped.
    std::pair now {slot.generation(), local_->changes()};
    if (rendered_ == now) return;
    rendered_ = now;
    AgendaInput input {slot.status(), slot.data(), slot.key(), any_calendar_visible(slot.data(), slot.key()),
        local_->items(), clock_()};
    render_agenda(page_.agenda, input);
    render_rhythm(page_.rhythm, input.status, input.window);
}

void CalendarController::tick()
{
    core::assert_main_thread();
    fetch_.drain();
    fetch_.follow_sign_in();
    render_if_changed();
    g_simple_action_set_enabled(page_.refresh.get(), fetch_.signed_in() && !fetch_.slot().loading());
}

std::shared_ptr<CalendarController> init_controller(AdwApplicationWindow* window, const CalendarPage& page,
    const std::optional<std::string>& api_base_url, CredentialCell credential, LocalAgendaCell local, UtcClock clock,
    bool start_pump)
{
    // The refresh action is added even when no controller can be built.
    if (window) g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(page.refresh.get()));
    // Without a base URL or a usable client there is no controller, and the caller gets null.
    if (!api_base_url) return nullptr;
    auto client = new_client(*api_base_url);
    if (!client) return nullptr;
    if (!credential) credential = page::common::new_credential_cell();
    auto controller = std::make_shared<CalendarController>(
        page, std::move(*client), std::move(credential), std::move(local), std::move(clock));
    if (start_pump) controller->start_pump();
    // The handlers hold a weak pointer, so once the controller is gone a signal does nothing.
    std::weak_ptr<CalendarController> weak = controller;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page.refresh.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto c = weak.lock()) c->on_refresh();
        });
    core::gobj::connect<void(AdwNavigationPage*)>(page.page.get(), "showing", [weak](AdwNavigationPage*) {
        if (auto c = weak.lock()) c->on_shown();
    });
    return controller;
}

} // namespace quendry::window::calendar
