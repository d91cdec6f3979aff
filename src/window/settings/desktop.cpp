/*
 * Drives the Desktop switches for keep running, notifications and launch at login, backed by
 * shared DesktopPrefs and the autostart entry. Each handler reads the new switch state and saves a
 * changed copy of the preferences through the state's write function. Only a successful save
 * becomes current; a failure shows a failure subtitle and queues the old value back onto the
 * switch from an idle source. Programmatic changes go through put, whose per-switch guard makes
 * the handlers ignore them. Keep running is first turned on through a confirmation dialog whose
 * "enable" response saves both the flag and background_explained.
 */
#include "window/settings/desktop.hpp"

#include "core/main_thread.hpp"
#include "page/settings/autostart.hpp"
#include "window/ui_glue/alerts.hpp"

namespace quendry::window::settings {

using core::gobj::connect;

namespace {

// The guard is true only while set_active runs, so the notify::active handler it fires
// synchronously returns at once.
void put(AdwSwitchRow* row, bool& guard, bool on)
{
    guard = true;
    adw_switch_row_set_active(row, on);
    guard = false;
}

void set_subtitle(AdwSwitchRow* row, const char* text)
{
    adw_action_row_set_subtitle(ADW_ACTION_ROW(row), text);
}

// Pointers to members that name one switch's row, guard and put-back source. They let put_later
// and refuse serve any of the three switches.
struct SwitchSlot {
    Ref<AdwSwitchRow> DesktopRows::* row;
    bool DesktopRowsState::* guard;
    core::gobj::SourceId DesktopRowsState::* put_back;
};
constexpr SwitchSlot KEEP_RUNNING {
    &DesktopRows::keep_running, &DesktopRowsState::keep_running_guard, &DesktopRowsState::keep_running_put_back};
constexpr SwitchSlot NOTIFICATIONS {
    &DesktopRows::notifications, &DesktopRowsState::notifications_guard, &DesktopRowsState::notifications_put_back};
constexpr SwitchSlot LAUNCH {
    &DesktopRows::launch_at_login, &DesktopRowsState::launch_guard, &DesktopRowsState::launch_put_back};

void put_later(DesktopRowsState& state, const SwitchSlot& slot, bool on)
{
    // The callback captures the weak self pointer, so it does nothing if the state was released
    // before the main loop runs it. Returning false runs it once.
    state.*slot.put_back = core::gobj::add_idle([weak = state.self, slot, on] {
        if (auto s = weak.lock()) put(((s->rows).*slot.row).get(), (*s).*slot.guard, on);
        return false;
    });
}

// The failure sentence, and the switch back where it was.
void refuse(DesktopRowsState& state, const SwitchSlot& slot, bool wanted)
{
    set_subtitle(((state.rows).*slot.row).get(), wanted ? TURN_ON_FAILED : TURN_OFF_FAILED);
    // The switch goes back to the opposite of what was wanted: a failed turn-on is put back to
    // off, a failed turn-off back to on.
    put_later(state, slot, !wanted);
}

void on_keep_running(const DesktopRef& state)
{
    auto* row = state->rows.keep_running.get();
    if (state->keep_running_guard) return;
    bool on = adw_switch_row_get_active(row);
    // The first turn-on is undone through the queued put-back and the question is asked. The
    // switch only ends up on through keep_running_response.
    if (on && !state->prefs->background_explained) {
        put_later(*state, KEEP_RUNNING, false);
        confirm_keep_running(state);
        return;
    }
    auto next = *state->prefs;
    next.keep_running = on;
    if (save_desktop_prefs(*state, next)) {
        set_subtitle(row, KEEP_RUNNING_SUBTITLE);
    } else {
        refuse(*state, KEEP_RUNNING, on);
    }
}

void on_notifications(DesktopRowsState& state)
{
    auto* row = state.rows.notifications.get();
    if (state.notifications_guard) return;
    bool on = adw_switch_row_get_active(row);
    auto next = *state.prefs;
    next.notifications = on;
    if (save_desktop_prefs(state, next)) {
        set_subtitle(row, NOTIFICATIONS_SUBTITLE);
        // notifications_allowed may be null. When it is shared, it mirrors the value that was just
        // saved.
        if (state.notifications_allowed) *state.notifications_allowed = on;
    } else {
        refuse(state, NOTIFICATIONS, on);
    }
}

void on_launch_at_login(DesktopRowsState& state)
{
    auto* row = state.rows.launch_at_login.get();
    if (state.launch_guard) return;
    bool on = adw_switch_row_get_active(row);
    // The autostart entry is changed first, and the preferences are saved only if that worked.
    if (!page::settings::apply_launch_at_login(on, state.launch_path, state.autostart_dir)) {
        refuse(state, LAUNCH, on);
        return;
    }
    auto next = *state.prefs;
    next.launch_at_login = on;
    if (save_desktop_prefs(state, next)) {
        set_subtitle(row, LAUNCH_AT_LOGIN_SUBTITLE);
        return;
    }
    // Leave the entry as the preferences still say.
    (void)page::settings::apply_launch_at_login(!on, state.launch_path, state.autostart_dir);
    // Whether or not the rollback worked, the switch goes back and the failure sentence is shown.
    refuse(state, LAUNCH, on);
}

} // namespace

bool save_desktop_prefs(DesktopRowsState& state, const storage::DesktopPrefs& prefs)
{
    // The shared prefs are replaced only after the write succeeds, so a failed save leaves the
    // in-memory values as they were last stored.
    if (!state.write(prefs)) return false;
    *state.prefs = prefs;
    return true;
}

DesktopRef wire_desktop_switches(AdwApplicationWindow* window, const SettingsPage& page,
    std::shared_ptr<storage::DesktopPrefs> prefs, std::shared_ptr<bool> notifications_allowed, DesktopSetup setup)
{
    core::assert_main_thread();
    auto state = std::make_shared<DesktopRowsState>();
    // A weak self pointer that put_later's idle callbacks use to check that the state still lives.
    state->self = state;
    state->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    state->rows = page.desktop;
    // Without shared prefs a default-constructed set is used.
    state->prefs = prefs ? std::move(prefs) : std::make_shared<storage::DesktopPrefs>();
    state->notifications_allowed = std::move(notifications_allowed);
    state->launch_path = std::move(setup.launch_path);
    state->autostart_dir = std::move(setup.autostart_dir);
    state->write = std::move(setup.write);
    auto& rows = state->rows;

    put(rows.notifications.get(), state->notifications_guard, state->prefs->notifications);

    // The entry on disk is the truth; the stored flag follows it.
    bool exists = state->autostart_dir && page::settings::autostart_entry_exists(*state->autostart_dir);
    // When the entry and the flag disagree, for example because the entry was removed outside the
    // app, the flag is rewritten. A failed write is ignored here, and the switch still shows the
    // entry's state.
    if (exists != state->prefs->launch_at_login) {
        auto next = *state->prefs;
        next.launch_at_login = exists;
        (void)save_desktop_prefs(*state, next);
    }
    std::weak_ptr<DesktopRowsState> weak = state;
    // With no entry and no path to launch, the switch could neither be turned off nor on, so the
    // row is disabled and gets no handler. With an existing entry the row stays usable, so the
    // entry can still be removed.
    if (!exists && !state->launch_path) {
        put(rows.launch_at_login.get(), state->launch_guard, false);
        gtk_widget_set_sensitive(GTK_WIDGET(rows.launch_at_login.get()), FALSE);
        set_subtitle(rows.launch_at_login.get(), NOT_AVAILABLE_IN_BUILD);
    } else {
        put(rows.launch_at_login.get(), state->launch_guard, exists);
        connect<void(GObject*, GParamSpec*)>(
            rows.launch_at_login.get(), "notify::active", [weak](GObject*, GParamSpec*) {
                if (auto s = weak.lock()) on_launch_at_login(*s);
            });
    }

    // Initial values go in through put before connect, so wiring never triggers a save.
    put(rows.keep_running.get(), state->keep_running_guard, state->prefs->keep_running);
    connect<void(GObject*, GParamSpec*)>(rows.keep_running.get(), "notify::active", [weak](GObject*, GParamSpec*) {
        if (auto s = weak.lock()) on_keep_running(s);
    });
    connect<void(GObject*, GParamSpec*)>(rows.notifications.get(), "notify::active", [weak](GObject*, GParamSpec*) {
        if (auto s = weak.lock()) on_notifications(*s);
    });
    return state;
}

// Only keep running and notifications are refreshed here; launch at login is not touched.
void sync_desktop_switches(DesktopRowsState& state)
{
    core::assert_main_thread();
    put(state.rows.keep_running.get(), state.keep_running_guard, state.prefs->keep_running);
    put(state.rows.notifications.get(), state.notifications_guard, state.prefs->notifications);
}

void confirm_keep_running(const DesktopRef& state)
{
    auto window = state->window.upgrade();
    // With the window gone there is nothing to present on. The switch stays off, as put_later
    // leaves it.
    if (!window) return;
    auto* dialog = ui_glue::alert_dialog("Keep Quendry running in the background?",
        "Quendry will keep refreshing after you close the window, so it can keep checking in. You can always reopen "
        "it from the launcher, or choose Quit from the app menu to stop it completely.");
    ui_glue::alert_add_response(dialog, "cancel", "Cancel");
    ui_glue::alert_add_response(dialog, "enable", "Enable");
    ui_glue::alert_set_response_appearance(dialog, "enable", ui_glue::ResponseAppearance::Suggested);
    ui_glue::alert_set_default_response(dialog, "enable");
    ui_glue::alert_set_close_response(dialog, "cancel");
    std::weak_ptr<DesktopRowsState> weak = state;
    connect<void(AdwAlertDialog*, const char*)>(dialog, "response", [weak](AdwAlertDialog*, const char* response) {
        if (auto s = weak.lock()) keep_running_response(*s, response ? response : "");
    });
    state->dialog = core::gobj::WeakRef<AdwAlertDialog>(dialog);
    adw_dialog_present(ADW_DIALOG(dialog), GTK_WIDGET(window.get()));
}

void keep_running_response(DesktopRowsState& state, std::string_view response)
{
    core::assert_main_thread();
    // Cancel, closing the dialog and any other response leave the switch off, as the queued
    // put-back set it.
    if (response != "enable") return;
    auto* row = state.rows.keep_running.get();
    auto next = *state.prefs;
    next.keep_running = true;
    next.background_explained = true;
    if (save_desktop_prefs(state, next)) {
        set_subtitle(row, KEEP_RUNNING_SUBTITLE);
        // The queued put-back to off is given up before the switch is set on.
        state.keep_running_put_back = {};
        put(row, state.keep_running_guard, true);
    } else {
        // On failure the switch stays off, as the put-back left it, and the sentence says the
        // turn-on failed.
        set_subtitle(row, TURN_ON_FAILED);
    }
}

} // namespace quendry::window::settings
