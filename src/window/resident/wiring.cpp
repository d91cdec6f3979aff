/*
 * Hooks up background running for the main window. A close request hides the window behind an
 * application hold, quits, or asks with a dialog, and the answer is saved in desktop prefs. Late
 * services (the tray, the network-change and prepare-for-sleep watches and Today's power monitor)
 * start after the first frame. They stop on window destroy and again at application shutdown, and
 * the stopped flag keeps a late first frame from restarting them. The activity reporter is
 * installed at once when an API address exists. Shutdown also stops Today, withdraws notices,
 * resets the credential and releases the hold.
 */
#include "window/resident/wiring.hpp"

#include "core/dbus.hpp"
#include "resident/report/reporter.hpp"
#include "window/resident/tray.hpp"
#include "window/today/window_entry.hpp"
#include "window/ui_glue/alerts.hpp"
#include "window/ui_glue/shutdown.hpp"
#include "window/ui_glue/window_signals.hpp"

#include <chrono>
#include <string_view>

namespace quendry::window::resident {

namespace {

// The Today page's view of the reporter.
class ReporterSink final : public today::ReportSink {
public:
    explicit ReporterSink(std::shared_ptr<quendry::resident::report::Reporter> reporter)
        : reporter_(std::move(reporter))
    {
    }
    void report_zone(const core::SecretString& credential) override { reporter_->report_zone(credential); }
    void cancel_reports() override { reporter_->cancel_reports(); }

private:
    std::shared_ptr<quendry::resident::report::Reporter> reporter_;
};

// What the wiring keeps for as long as the window exists: the tray and the
// connections to the session that only make sense while there is a window
// to refresh. Started after the first frame; once stopped, never started.
struct LateServices {
    TrayHandle tray;
    core::gobj::SignalConnection network;
    core::DbusSubscription sleep;
    bool stopped = false;
};

void start_late_services(LateServices& late, GtkWindow* window, GApplication* application,
    const today::ResidentContext& today_context, const std::function<void()>& schedule_wake)
{
    // start_tray returns a shared handle that nothing else keeps, so its contents are moved into
    // late.tray.
    late.tray = std::move(*start_tray(window, application));
    late.network = ui_glue::connect_network_changed_resident(g_network_monitor_get_default(), schedule_wake);
    GError* error = nullptr;
    // Without a system bus there is no sleep watch; the error is cleared and the other services
    // still start.
    if (auto* system_bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)) {
        late.sleep = ui_glue::subscribe_prepare_for_sleep(system_bus, schedule_wake);
        g_object_unref(system_bus);
    } else {
        g_clear_error(&error);
    }
    if (today_context) {
        // adopt takes the reference the dup call returns; a null monitor leaves Today without a
        // power probe.
        auto power = core::gobj::Ref<GPowerProfileMonitor>::adopt(g_power_profile_monitor_dup_default());
        if (power) today::set_power_monitor(today_context, power_profile_probe(std::move(power)));
    }
}

void stop_late_services(LateServices& late)
{
    // Set first, so the after-first-frame callback sees the flag if it runs later and starts
    // nothing.
    late.stopped = true;
    stop_tray(late.tray);
    late.sleep.reset();
    late.network = {};
}

// Without a usable API address nothing is ever reported in this run.
void install_activity_reporter(
    GtkWindow* window, const WindowContext& context, const today::ResidentContext& today_context)
{
    if (!context.addresses.api) return;
    // One reporter is shared by the Today sink and the activity callback, each holding it by
    // shared_ptr.
    auto reporter = quendry::resident::report::new_reporter(*context.addresses.api, context.credential, context.epoch);
    if (today_context) today::set_report_sink(today_context, std::make_shared<ReporterSink>(reporter));
    // Input counts by its monotonic time: the throttle must not follow a
    // wall clock that jumps.
    ui_glue::connect_event_user_activity(
        window, [reporter](gint64) { reporter->report_opened(std::chrono::steady_clock::now()); });
}

void on_close_response(const CloseDialogTargets& targets, std::string_view response)
{
    *targets.dialog_open = false;
    // Keep running: the new prefs are built on a copy and saved before they replace the shared
    // cell, so a failed save leaves both the cell and the window as they were.
    if (response == "background") {
        auto copy = *targets.prefs;
        copy.keep_running = true;
        copy.background_explained = true;
        // The choice holds only once it is remembered.
        if (!storage::save_desktop_prefs(copy)) return;
        *targets.prefs = copy;
        // The window or application may be gone by the time the dialog answers; then nothing is
        // hidden.
        auto window = targets.window.upgrade();
        auto application = targets.application.upgrade();
        if (window && application)
            hide_to_background(window.get(), application.get(), targets.prefs, targets.notifier, targets.hold);
    } else if (response == "quit") {
        auto copy = *targets.prefs;
        copy.background_explained = true;
        if (storage::save_desktop_prefs(copy)) *targets.prefs = copy;
        if (auto application = targets.application.upgrade()) g_application_quit(application.get());
    }
}

} // namespace

void hide_to_background(GtkWindow* window, GApplication* application, const PrefsCell& prefs,
    const std::shared_ptr<Notifier>& notifier, const ui_glue::HoldCell& hold)
{
    // The hold is taken only when the cell is empty, so hiding again does not stack holds.
    if (!*hold) *hold = ui_glue::application_hold(application);
    if (!prefs->background_notice_shown) {
        if (notifier) notifier->show(NoticeKind::BackgroundModeExplainer);
        prefs->background_notice_shown = true;
        // Unsaved, the flag still keeps the notice away for this run.
        (void)storage::save_desktop_prefs(*prefs);
    }
    gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
}

void ask_close(const CloseDialogTargets& targets)
{
    auto window = targets.window.upgrade();
    if (!window) return;
    // Cancel is also the close response, so dismissing the dialog gives "cancel", which changes
    // nothing except dialog_open.
    auto* dialog = ui_glue::alert_dialog(CLOSE_HEADING, CLOSE_BODY);
    ui_glue::alert_add_response(dialog, "cancel", "Cancel");
    ui_glue::alert_add_response(dialog, "quit", "Quit");
    ui_glue::alert_add_response(dialog, "background", "Keep running");
    ui_glue::alert_set_response_appearance(dialog, "background", ui_glue::ResponseAppearance::Suggested);
    ui_glue::alert_set_default_response(dialog, "background");
    ui_glue::alert_set_close_response(dialog, "cancel");
    core::gobj::connect<void(AdwAlertDialog*, const char*)>(dialog, "response",
        [targets](AdwAlertDialog*, const char* response) { on_close_response(targets, response ? response : ""); });
    adw_dialog_present(ADW_DIALOG(dialog), GTK_WIDGET(window.get()));
}

void wire_window(AdwApplicationWindow* adw_window, AdwApplication* adw_application, const WindowHandles& handles,
    std::function<void()> stop_today)
{
    auto* window = GTK_WINDOW(adw_window);
    auto* application = G_APPLICATION(adw_application);
    const auto& context = *handles.context;
    auto* today_window = today::today_of(window);
    // A missing Today window leaves today_context null; every use below checks it.
    today::ResidentContext today_context = today_window ? today_window->handle.resident : nullptr;
    auto schedule_wake = [today_context] {
        if (today_context) today::schedule_wake_refresh(today_context);
    };

    // One set of targets is copied into each close callback; the shared_ptr members make them all
    // see the same prefs, hold and dialog flag.
    CloseDialogTargets targets {
        .window = core::gobj::WeakRef<GtkWindow>(window),
        .application = core::gobj::WeakRef<GApplication>(application),
        .prefs = context.desktop_prefs,
        .notifier = context.notifier,
        .hold = handles.hold,
        .dialog_open = std::make_shared<bool>(false),
    };
    ui_glue::connect_close_request_resident(window,
        {
            .read_prefs
            = [prefs
                  = targets.prefs] { return ui_glue::ClosePrefs {prefs->keep_running, prefs->background_explained}; },
            .hide_to_background =
                [targets] {
                    auto window = targets.window.upgrade();
                    auto application = targets.application.upgrade();
                    if (window && application)
                        hide_to_background(
                            window.get(), application.get(), targets.prefs, targets.notifier, targets.hold);
                },
            .ask_close = [targets] { ask_close(targets); },
            .dialog_open = targets.dialog_open,
            // Background running is off: a hold taken earlier would leave
            // a process without a window behind.
            .closing =
                [hold = handles.hold] {
                    if (auto guard = std::move(*hold)) guard->release();
                },
        });

    ui_glue::connect_map_resident(window, context.window_shown, [today_context] {
        if (today_context) today::refresh_on_map(today_context);
    });
    ui_glue::connect_unmap_resident(window, context.window_shown);

    // Started once the first frame is painted: nothing in it shows them.
    auto late = std::make_shared<LateServices>();

    ui_glue::connect_app_shutdown(application, ui_glue::ShutdownStep::Resident,
        [late, stop_today = std::move(stop_today), notifier = context.notifier, credential = context.credential,
            hold = handles.hold] {
            // Late services stop before Today is torn down, and the hold is released last, after
            // the credential is reset.
            stop_late_services(*late);
            if (stop_today) stop_today();
            if (notifier) {
                notifier->withdraw(NoticeKind::BackgroundModeExplainer);
                notifier->withdraw(NoticeKind::RefreshFailing);
            }
            // The secret's own storage is wiped as it goes.
            credential->reset();
            if (auto guard = std::move(*hold)) guard->release();
        });

    install_activity_reporter(window, context, today_context);

    ui_glue::after_first_frame(window,
        [late, weak_window = core::gobj::WeakRef<GtkWindow>(window),
            weak_app = core::gobj::WeakRef<GApplication>(application), today_context, schedule_wake,
            started = handles.session_services_started] {
            auto window = weak_window.upgrade();
            auto application = weak_app.upgrade();
            // If the services were stopped before the first frame, or the window or application is
            // gone, the services stay off for good.
            if (late->stopped || !window || !application) return;
            start_late_services(*late, window.get(), application.get(), today_context, schedule_wake);
            *started = true;
        });

    // A window closed for good takes its tray and session watches along, so
    // nothing can reach for it afterwards.
    core::gobj::connect<void(GtkWidget*)>(window, "destroy", [late](GtkWidget*) { stop_late_services(*late); });
}

} // namespace quendry::window::resident
