#include "app/background.hpp"

#include "api/base_url.hpp"
#include "app/analytics/choice.hpp"
#include "app/analytics/ping.hpp"
#include "app/update/self_update.hpp"
#include "core/gobj.hpp"
#include "resident/report/reporter.hpp"
#include "window/auth/controller.hpp"
#include "window/mod.hpp"
#include "window/settings/window_entry.hpp"
#include "window/today/window_entry.hpp"

#include <chrono>

namespace quendry::app {

namespace {

// The Today page's view of the reporter.
class ReporterSink final : public window::today::ReportSink {
public:
    explicit ReporterSink(std::shared_ptr<resident::report::Reporter> reporter)
        : reporter_(std::move(reporter))
    {
    }
    void report_zone(const core::SecretString& credential) override { reporter_->report_zone(credential); }
    void cancel_reports() override { reporter_->cancel_reports(); }

private:
    std::shared_ptr<resident::report::Reporter> reporter_;
};

// The Settings switch's view of the stored analytics choice.
class AnalyticsChoiceStore final : public window::settings::AnalyticsStore {
public:
    bool allowed() override { return analytics::load_choice().allowed; }
    bool configured() override { return analytics::project_token().has_value(); }
    bool set_allowed(bool allowed) override { return analytics::set_allowed(allowed).has_value(); }
};

gboolean on_window_event(GtkEventControllerLegacy*, GdkEvent* event, resident::report::Reporter& reporter)
{
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN:
        reporter.report_opened(std::chrono::steady_clock::now());
        break;
    default:
        break;
    }
    // Input always goes on to the window's widgets.
    return FALSE;
}

// Without a usable API address nothing is ever reported in this run.
void install_activity_reporter(AdwApplicationWindow* window)
{
    auto base = api::api_base_url(api::read_env(api::API_BASE_URL_VARIABLE));
    auto controller = window::auth::controller_of(GTK_WINDOW(window));
    if (!base || !controller) return;
    auto reporter = resident::report::new_reporter(*base, controller->state.credential, controller->state.epoch);
    if (auto* today = window::today::today_of(GTK_WINDOW(window)))
        window::today::set_report_sink(today->handle.resident, std::make_shared<ReporterSink>(reporter));

    auto* input = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
    core::gobj::connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        input, "event", [reporter](GtkEventControllerLegacy* self, GdkEvent* event) {
            return on_window_event(self, event, *reporter);
        });
    gtk_widget_add_controller(GTK_WIDGET(window), input);
}

} // namespace

void start_background_services(AdwApplicationWindow* window)
{
    install_activity_reporter(window);
    window::settings::set_analytics_store(GTK_WINDOW(window), std::make_shared<AnalyticsChoiceStore>());
    if (auto handles = window::handles_of(GTK_WINDOW(window))) update::start_self_update(handles->toast_overlay.get());
}

} // namespace quendry::app
