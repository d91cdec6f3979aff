/*
 * Keeps the Settings page's row of the page table. `build` makes the `SettingsWindow` state and
 * its widgets and puts both in the slot. `init` then fills that state from the window context:
 * shared status cells, three window actions, the account, wipe, desktop and analytics controllers,
 * and the navigation handlers. The local data, agent and profile subpages are built only on first
 * use, through their `*_page` functions, which need the `subpage_inputs` that `init` stores; the
 * `show_*` functions then push them. Handlers hold the state weakly, so once the slot drops it
 * they do nothing.
 */
#include "window/settings/window_entry.hpp"

#include "core/main_thread.hpp"
#include "page/settings/autostart.hpp"
#include "page/settings/profile.hpp"
#include "window/auth/controller.hpp"
#include "window/mod.hpp"
#include "window/page_table.hpp"
#include "window/settings/agent.hpp"
#include "window/today/window_entry.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::settings {

using core::gobj::connect;
using core::gobj::Ref;

namespace {

// Makes a `GSimpleAction` named after the part that follows "win.", so "win.back" becomes "back".
// It is added to `map` when there is one. Without a map the action still exists, and
// `g_action_activate` on it still runs its handlers.
Ref<GSimpleAction> window_action(GActionMap* map, const char* full_name)
{
    std::string_view name(full_name);
    // Precondition: `full_name` starts with "win."; those four characters are dropped without
    // being checked.
    name.remove_prefix(std::string_view("win.").size());
    auto action = Ref<GSimpleAction>::adopt(g_simple_action_new(std::string(name).c_str(), nullptr));
    if (map) g_action_map_add_action(map, G_ACTION(action.get()));
    return action;
}

// The Calendar page's build makes the local calendars' page, so asking for
// it builds that page first.
GtkWidget* local_sources_content(const SettingsWindow& settings)
{
    auto window = settings.window.upgrade();
    auto handles = window ? handles_of(GTK_WINDOW(window.get())) : nullptr;
    if (!handles || !handles->context) return nullptr;
    // Only the build this call triggers matters; its return value is ignored. Without a page table
    // nothing is built, and the result may still be null.
    if (!handles->context->local_sources_page && handles->pages) slot_for_destination(*handles->pages, "calendar");
    return handles->context->local_sources_page.get();
}

// The row leads somewhere only in a window that has, or can build, the
// local calendars' page.
void show_local_sources_row(SettingsWindow& settings)
{
    auto window = settings.window.upgrade();
    auto handles = window ? handles_of(GTK_WINDOW(window.get())) : nullptr;
    // A page that is already built counts. Otherwise a "calendar" row in the page table counts,
    // but only when the window has a page table to build it from.
    bool reachable = handles && handles->context
        && (handles->context->local_sources_page || (handles->pages && window::page_row("calendar")));
    gtk_widget_set_visible(GTK_WIDGET(settings.page.local_sources_row.get()), reachable);
}

// Runs each time the page is mapped. The time since the last refresh keeps moving, so the status
// is rendered again, and the row and desktop switches are read again from the current state.
void page_shown(SettingsWindow& settings)
{
    render_status_now(settings);
    show_local_sources_row(settings);
    if (settings.desktop) sync_desktop_switches(*settings.desktop);
}

void update_back_action(SettingsWindow& settings)
{
    // Back is enabled exactly when a subpage is on top. On the main page it is disabled, so its
    // accelerator does nothing.
    g_simple_action_set_enabled(settings.back.get(), !main_page_visible(settings.page.nav));
}

// The rows activate the window actions rather than showing pages themselves, so a row and anything
// else that fires the same action take one path.
void wire_navigation(const std::shared_ptr<SettingsWindow>& settings)
{
    std::weak_ptr<SettingsWindow> weak = settings;
    auto& page = settings->page;
    connect<void(GSimpleAction*, GVariant*)>(
        settings->open_local_data.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto s = weak.lock()) show_local_data_page(*s);
        });
    connect<void(GSimpleAction*, GVariant*)>(
        settings->open_local_sources.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto s = weak.lock()) show_local_sources_page(s->page.nav, local_sources_content(*s));
        });
    // Pops whatever subpage is on top. This is harmless on the main page because
    // `update_back_action` keeps this action disabled there.
    connect<void(GSimpleAction*, GVariant*)>(settings->back.get(), "activate", [weak](GSimpleAction*, GVariant*) {
        if (auto s = weak.lock()) adw_navigation_view_pop(s->page.nav.view.get());
    });
    connect<void(AdwActionRow*)>(page.local_data_row.get(), "activated", [weak](AdwActionRow*) {
        if (auto s = weak.lock()) g_action_activate(G_ACTION(s->open_local_data.get()), nullptr);
    });
    connect<void(AdwActionRow*)>(page.local_sources_row.get(), "activated", [weak](AdwActionRow*) {
        if (auto s = weak.lock()) g_action_activate(G_ACTION(s->open_local_sources.get()), nullptr);
    });
    connect<void(AdwActionRow*)>(page.profile_row.get(), "activated", [weak](AdwActionRow*) {
        if (auto s = weak.lock()) show_profile_page(*s);
    });
    connect<void(GtkWidget*)>(GTK_WIDGET(page.page.get()), "map", [weak](GtkWidget*) {
        if (auto s = weak.lock()) page_shown(*s);
    });
    // Keeps the back action in step with the visible page. It also re-renders the status on return
    // to the main page, where the figures may have aged while a subpage was shown.
    connect<void(GObject*, GParamSpec*)>(page.nav.view.get(), "notify::visible-page", [weak](GObject*, GParamSpec*) {
        auto s = weak.lock();
        if (!s) return;
        update_back_action(*s);
        if (main_page_visible(s->page.nav)) render_status_now(*s);
    });
    // `notify::visible-page` fires only on a change, so the initial state is set here.
    update_back_action(*settings);
}

// Mirrors the window's "sign-out" action. The row's sensitivity follows the action's "enabled"
// property, starting at once because of `G_BINDING_SYNC_CREATE`. The handler holds the action only
// weakly. With no window or no such action, the row is left unwired.
void wire_sign_out_row(AdwApplicationWindow* window, const SettingsPage& page)
{
    auto action = window ? ui_glue::lookup_action(G_ACTION_MAP(window), "sign-out") : Ref<GAction> {};
    if (!action) return;
    g_object_bind_property(action.get(), "enabled", page.sign_out.get(), "sensitive", G_BINDING_SYNC_CREATE);
    core::gobj::WeakRef<GAction> weak(action.get());
    connect<void(AdwActionRow*)>(page.sign_out.get(), "activated", [weak](AdwActionRow*) {
        if (auto a = weak.upgrade()) g_action_activate(a.get(), nullptr);
    });
}

// Only the state and widgets are made here; the context and destination are unused. Anything that
// needs the window waits for `init`.
void build(WindowContext&, const Destination&, PageSlot& slot)
{
    auto settings = std::make_shared<SettingsWindow>();
    settings->page = build_page();
    slot.page = settings->page.page;
    slot.state = settings;
}

void init(WindowContext& context, PageSlot& slot)
{
    core::assert_main_thread();
    // Returns when the slot holds no `SettingsWindow`. Past this check, the shared pointer is
    // taken from `slot.state`, so handlers can hold weak references to the same object.
    auto* raw = page_state<SettingsWindow>(slot);
    if (!raw) return;
    auto settings = std::static_pointer_cast<SettingsWindow>(slot.state);
    auto window = context.window.upgrade();
    auto* map = window ? G_ACTION_MAP(window.get()) : nullptr;
    settings->window = context.window;
    settings->credential = context.credential;
    settings->open_local_data = window_action(map, SETTINGS_OPEN_LOCAL_DATA_ACTION);
    settings->open_local_sources = window_action(map, SETTINGS_OPEN_LOCAL_SOURCES_ACTION);
    settings->back = window_action(map, SETTINGS_BACK);

    auto sign_in = window ? auth::controller_of(GTK_WINDOW(window.get())) : nullptr;
    // Shares the sign-in controller's cell, so the keyring status follows it. With no controller,
    // a fresh cell fixed at false is used.
    settings->keyring_usable = sign_in ? sign_in->state.store_available : std::make_shared<bool>(false);
    auto* today = window ? today::today_of(GTK_WINDOW(window.get())) : nullptr;
    // Shares the Today page's last-success cell when there is one. Otherwise an empty cell is
    // used, and the status then shows no time since refresh.
    settings->last_refresh
        = today && today->last_success ? today->last_success : std::make_shared<LastRefreshCell::element_type>();

    // Navigation is wired before the first render, and the back action gets its starting state
    // inside `wire_navigation`.
    wire_navigation(settings);
    render_status_now(*settings);
    show_local_sources_row(*settings);
    wire_sign_out_row(window.get(), settings->page);

    auto api = context.addresses.api_address();
    std::optional<std::string> web_link;
    if (context.addresses.web) web_link = page::settings::settings_web_link(*context.addresses.web);
    auto* toasts = context.toast_overlay.get();
    // From here on the subpage builders have their inputs; before this they return unbuilt
    // widgets.
    settings->subpage_inputs = SubpageInputs {
        .toasts = context.toast_overlay,
        .api = api,
        .web_link = web_link,
        .epoch = context.epoch,
    };
    // The sign-in screen's notice label. Account and wipe results that sign the person out are
    // written there, since that screen is what shows next.
    GtkLabel* notice = sign_in ? sign_in->shell.steps.message.get() : nullptr;
    settings->account = build_account_controller(
        window.get(), settings->page, toasts, api, context.credential, context.epoch, notice);
    settings->wipe = build_wipe_controller(window.get(), settings->page.remove_data.get(), toasts, api, sign_in,
        context.credential, context.epoch, notice);
    settings->desktop
        = wire_desktop_switches(window.get(), settings->page, context.desktop_prefs, context.notifications_allowed,
            DesktopSetup {.launch_path = page::settings::launch_command_path(),
                .autostart_dir = page::settings::autostart_dir()});
    // Until the application hands its choice over.
    settings->analytics = wire_analytics_row(settings->page.analytics.get(), nullptr);
}

// Drops the pumps, and the account's watch, so no result callback reaches the page after shutdown.
// The privacy controller and export pump are shut down through their own calls. Controllers never
// built are skipped.
void shutdown(PageSlot& slot)
{
    auto* settings = page_state<SettingsWindow>(slot);
    if (!settings) return;
    if (settings->account) {
        settings->account->watch = {};
        settings->account->pump = {};
    }
    if (settings->profile) settings->profile->pump = {};
    if (settings->privacy) privacy::shutdown_controller(*settings->privacy);
    if (settings->export_copy) privacy::remove_export_pump(*settings->export_copy);
    if (settings->wipe) settings->wipe->pump = {};
}

} // namespace

// Controllers are made only when `build_local_data_page` returns true. When there are no inputs
// yet, or it returns false, the same widgets come back without a second set of controllers.
LocalDataWidgets& local_data_page(SettingsWindow& settings)
{
    core::assert_main_thread();
    if (!settings.subpage_inputs || !build_local_data_page(settings.page)) return settings.page.local_data;
    const auto& in = *settings.subpage_inputs;
    auto window = settings.window.upgrade();
    auto* map = window ? G_ACTION_MAP(window.get()) : nullptr;
    settings.privacy = privacy::build_controller(
        window.get(), map, settings.page.local_data, in.toasts.get(), settings.credential, in.epoch, in.api);
    // A view into `subpage_inputs`, which `settings` keeps alive for as long as the controllers
    // that use it.
    std::optional<std::string_view> api;
    if (in.api) api = *in.api;
    settings.export_copy = privacy::build_export_controller(
        window.get(), settings.page.local_data.export_copy, in.toasts.get(), settings.credential, api);
    // Weak: the settings state owns the row this handler lives on.
    connect<void(AdwActionRow*)>(
        settings.page.local_data.connect_agent.get(), "activated", [weak = settings.weak_from_this()](AdwActionRow*) {
            if (auto s = weak.lock()) show_agent_page(*s);
        });
    return settings.page.local_data;
}

AgentPageWidgets& agent_page(SettingsWindow& settings)
{
    core::assert_main_thread();
    if (!settings.subpage_inputs || !build_agent_page(settings.page)) return settings.page.agent;
    // The agent page's only wiring is the toast overlay and the path of this app's launch command.
    wire_agent_page(settings.page.agent, settings.subpage_inputs->toasts.get(), page::settings::launch_command_path());
    return settings.page.agent;
}

ProfileSectionWidgets& profile_page(SettingsWindow& settings)
{
    core::assert_main_thread();
    if (!settings.subpage_inputs || !build_profile_page(settings.page)) return settings.page.profile;
    const auto& in = *settings.subpage_inputs;
    auto window = settings.window.upgrade();
    std::optional<std::string_view> api;
    if (in.api) api = *in.api;
    settings.profile = build_profile_controller(
        window.get(), settings.page, in.toasts.get(), api, in.web_link, settings.credential, in.epoch);
    return settings.page.profile;
}

void show_local_data_page(SettingsWindow& settings)
{
    local_data_page(settings);
    push_subpage(settings.page.nav, settings.page.nav.local_data.get());
}

void show_agent_page(SettingsWindow& settings)
{
    agent_page(settings);
    push_subpage(settings.page.nav, settings.page.nav.agent.get());
}

void show_profile_page(SettingsWindow& settings)
{
    profile_page(settings);
    push_subpage(settings.page.nav, settings.page.nav.profile.get());
}

// Builds every input from the shared cells at call time. A credential cell holding a value means
// signed in. A last refresh 90 seconds ago gives `since_refresh` of 90 s. An empty refresh cell
// leaves `since_refresh` unset.
void render_status_now(SettingsWindow& settings)
{
    core::assert_main_thread();
    page::settings::StatusInputs inputs;
    inputs.signed_in = settings.credential && settings.credential->has_value();
    inputs.keyring_usable = settings.keyring_usable && *settings.keyring_usable;
    if (settings.last_refresh && *settings.last_refresh) {
        inputs.since_refresh = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - **settings.last_refresh);
    }
    render_status(settings.page.status, page::settings::status_texts(inputs));
}

// `shutdown` runs at the Privacy step of the window's shutdown order.
PageRow page_row()
{
    return PageRow {
        .id = "settings",
        .build = build,
        .init = init,
        .shutdown_step = ui_glue::ShutdownStep::Privacy,
        .shutdown = shutdown,
    };
}

SettingsWindow* settings_of(GtkWindow* window)
{
    auto handles = handles_of(window);
    if (!handles) return nullptr;
    // Looks up the "settings" slot in the page table; a slot holding some other state gives null.
    auto* slot = slot_for_destination(*handles->pages, "settings");
    return slot ? page_state<SettingsWindow>(*slot) : nullptr;
}

void set_analytics_store(GtkWindow* window, std::shared_ptr<AnalyticsStore> store)
{
    auto* settings = settings_of(window);
    if (!settings || !store) return;
    // Replaces the analytics row wired in `init` with no store. With no store, or no Settings
    // page, nothing changes.
    settings->analytics = wire_analytics_row(settings->page.analytics.get(), std::move(store));
}

} // namespace quendry::window::settings
