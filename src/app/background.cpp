#include "app/background.hpp"

#include "app/analytics/choice.hpp"
#include "app/analytics/ping.hpp"
#include "app/update/self_update.hpp"
#include "window/mod.hpp"
#include "window/settings/window_entry.hpp"

#include <memory>

namespace quendry::app {

namespace {

// The Settings switch's view of the stored analytics choice.
class AnalyticsChoiceStore final : public window::settings::AnalyticsStore {
public:
    bool allowed() override { return analytics::load_choice().allowed; }
    bool configured() override { return analytics::project_token().has_value(); }
    bool set_allowed(bool allowed) override { return analytics::set_allowed(allowed).has_value(); }
};

} // namespace

void start_background_services(AdwApplicationWindow* window)
{
    window::settings::set_analytics_store(GTK_WINDOW(window), std::make_shared<AnalyticsChoiceStore>());
    if (auto handles = window::handles_of(GTK_WINDOW(window))) update::start_self_update(handles->toast_overlay.get());
}

} // namespace quendry::app
