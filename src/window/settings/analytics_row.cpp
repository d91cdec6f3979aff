/*
 * Binds the analytics switch row to an AnalyticsStore. Wiring shows the stored choice, and each
 * change of the switch is written through the store. When a save fails, the subtitle says so and
 * the stored value is put back on the switch from an idle callback. That put-back fires the
 * handler again, which then returns early because the switch and the store agree.
 */
#include "window/settings/analytics_row.hpp"

#include "core/main_thread.hpp"
#include "window/settings/view.hpp"

namespace quendry::window::settings {

namespace {

void on_analytics_switch(const std::shared_ptr<AnalyticsRow>& shared)
{
    auto& analytics = *shared;
    auto* row = analytics.row.get();
    bool on = adw_switch_row_get_active(row);
    // Equal when the program itself just put the switch back.
    if (analytics.store->allowed() == on) return;
    // On success the normal subtitle is set again, which also replaces an earlier failure
    // sentence.
    if (analytics.store->set_allowed(on)) {
        adw_action_row_set_subtitle(ADW_ACTION_ROW(row), ANALYTICS_SUBTITLE);
        return;
    }
    adw_action_row_set_subtitle(ADW_ACTION_ROW(row), ANALYTICS_NOT_SAVED);
    // The weak pointer lets the callback do nothing once the row state is released. Returning
    // false makes the idle callback run once.
    analytics.put_back = core::gobj::add_idle([weak = std::weak_ptr<AnalyticsRow>(shared)] {
        if (auto a = weak.lock()) adw_switch_row_set_active(a->row.get(), a->store->allowed());
        return false;
    });
}

} // namespace

AnalyticsRef wire_analytics_row(AdwSwitchRow* row, std::shared_ptr<AnalyticsStore> store)
{
    core::assert_main_thread();
    auto analytics = std::make_shared<AnalyticsRow>();
    analytics->row = core::gobj::Ref<AdwSwitchRow>::retain(row);
    analytics->store = std::move(store);
    if (!analytics->store) {
        gtk_widget_set_sensitive(GTK_WIDGET(row), FALSE);
        adw_action_row_set_subtitle(ADW_ACTION_ROW(row), ANALYTICS_NOT_CONFIGURED);
        return analytics;
    }
    // The switch is set before the handler is connected, so showing the stored choice never writes
    // to the store.
    adw_switch_row_set_active(row, analytics->store->allowed());
    bool configured = analytics->store->configured();
    // A store that exists but is not configured still shows its choice, on an insensitive row.
    gtk_widget_set_sensitive(GTK_WIDGET(row), configured);
    adw_action_row_set_subtitle(ADW_ACTION_ROW(row), configured ? ANALYTICS_SUBTITLE : ANALYTICS_NOT_CONFIGURED);
    std::weak_ptr<AnalyticsRow> weak = analytics;
    core::gobj::connect<void(GObject*, GParamSpec*)>(row, "notify::active", [weak](GObject*, GParamSpec*) {
        if (auto a = weak.lock()) on_analytics_switch(a);
    });
    return analytics;
}

} // namespace quendry::window::settings
