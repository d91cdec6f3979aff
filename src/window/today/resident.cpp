/*
 * Holds the Today page's state that outlives a single fetch: the refresh gate, the last success,
 * the failure notice and the power-saver and report hooks. record_refresh_outcome counts
 * consecutive failures and shows a notice when the count reaches two, only if notifications are
 * enabled and the window is hidden; recovery, reset and mapping the page withdraw it. The wake
 * hook, set by the controller, brings the pump back after power saving ends or a refresh is
 * forced.
 */
#include "window/today/resident.hpp"

namespace quendry::window::today {

namespace {

void withdraw_notice(ResidentState& state)
{
    // notice_shown makes a withdraw follow only a notice that was actually shown, and only once.
    if (!state.notice_shown) return;
    state.notice_shown = false;
    if (state.notifier) state.notifier->withdraw(NoticeKind::RefreshFailing);
}

} // namespace

ResidentContext new_resident_context(std::shared_ptr<Notifier> notifier, std::shared_ptr<bool> window_visible,
    std::shared_ptr<bool> notifications_enabled, LastSuccessCell last_success, Clock clock)
{
    auto context = std::make_shared<ResidentState>();
    context->notifier = std::move(notifier);
    // Missing cells are replaced: visible window, notifications on, no last success, the steady
    // clock.
    context->window_visible = window_visible ? std::move(window_visible) : std::make_shared<bool>(true);
    context->notifications_enabled
        = notifications_enabled ? std::move(notifications_enabled) : std::make_shared<bool>(true);
    context->last_success = last_success ? std::move(last_success) : std::make_shared<std::optional<Instant>>();
    context->clock = clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); });
    return context;
}

void set_power_monitor(const ResidentContext& context, std::unique_ptr<PowerSaverProbe> probe)
{
    context->power_saver = probe ? std::move(probe) : null_power_probe();
    // A background refresh held back by the power saver goes once it ends.
    context->power_saver->on_change([weak = std::weak_ptr<ResidentState>(context)] {
        if (auto state = weak.lock(); state && state->wake) state->wake();
    });
}

void set_report_sink(const ResidentContext& context, std::shared_ptr<ReportSink> sink)
{
    context->report_sink = std::move(sink);
}

bool power_saver_active(const ResidentContext& context)
{
    // Without a probe the power saver counts as off.
    return context->power_saver && context->power_saver->power_saver_enabled();
}

void send_zone_report(const ResidentContext& context, const core::SecretString& credential)
{
    if (context->report_sink) context->report_sink->report_zone(credential);
}

void record_refresh_outcome(const ResidentContext& context, Instant now, page::today::ScheduleOutcome schedule_outcome,
    page::today::NoticeOutcome notice_outcome, double jitter)
{
    auto& state = *context;
    if (notice_outcome == page::today::NoticeOutcome::Failure) {
        state.notice_failures += 1;
    } else if (notice_outcome == page::today::NoticeOutcome::Success) {
        state.notice_failures = 0;
        *state.last_success = now;
    }
    page::today::schedule_next_refresh(state.gate, now, schedule_outcome, jitter);
    // Two failures in a row turn failing on: 0 to 1 shows nothing, 1 to 2 may show the notice, a
    // success resets the count to 0 and withdraws it.
    bool failing_now = state.notice_failures >= 2;
    if (state.failing && !failing_now) withdraw_notice(state);
    // The notice is shown only on the step into failing; if the window was visible then, later
    // failures show none until the count resets.
    if (!state.failing && failing_now && *state.notifications_enabled && !*state.window_visible) {
        if (state.notifier) state.notifier->show(NoticeKind::RefreshFailing);
        state.notice_shown = true;
    }
    state.failing = failing_now;
}

void reset_resident_context(const ResidentContext& context)
{
    auto& state = *context;
    page::today::reset_gate(state.gate);
    state.last_success->reset();
    state.notice_failures = 0;
    state.failing = false;
    withdraw_notice(state);
    if (state.report_sink) state.report_sink->cancel_reports();
}

void refresh_on_map(const ResidentContext& context)
{
    auto& state = *context;
    withdraw_notice(state);
    auto now = state.clock();
    // A success newer than MAP_MIN_AGE skips the refresh; the notice is withdrawn either way.
    if (*state.last_success && now - **state.last_success < page::today::MAP_MIN_AGE) return;
    page::today::make_foreground_due(state.gate, now);
    if (state.wake) state.wake();
}

void schedule_wake_refresh(const ResidentContext& context)
{
    page::today::schedule_wake_refresh(context->gate, context->clock());
    if (context->wake) context->wake();
}

} // namespace quendry::window::today
