#include "window/today/window_entry.hpp"

#include "app/base_url.hpp"
#include "storage/dirs.hpp"
#include "window/auth/controller.hpp"
#include "window/mod.hpp"

#include <vector>

namespace quendry::window::today {

namespace {

constexpr const char* TODAY_KEY = "quendry-today";

std::optional<TodayPage>& pending_page()
{
    static std::optional<TodayPage> page;
    return page;
}

struct Live {
    std::weak_ptr<TodayController> controller;
    std::weak_ptr<ResidentState> resident;
};

std::vector<Live>& live_controllers()
{
    static std::vector<Live> controllers;
    return controllers;
}

void free_today(gpointer data)
{
    delete static_cast<TodayWindow*>(data);
}

// The same address the sign-in shell uses; a refused one leaves the page
// without a client (the window shows the configuration error anyway).
std::optional<std::string> api_base_url()
{
    auto url = app::api_base_url(app::read_env(app::API_BASE_URL_VARIABLE));
    return url ? std::optional<std::string>(*url) : std::nullopt;
}

// The page reads the sign-in session's own credential cell, so a sign-in
// or sign-out reaches it at the next pump; a window without a sign-in
// controller (some tests) gets a cell of its own.
CredentialCell credential_cell(AdwApplicationWindow* window)
{
    if (auto controller = auth::controller_of(GTK_WINDOW(window))) return controller->state.credential;
    return std::make_shared<std::optional<core::SecretString>>();
}

} // namespace

AdwNavigationPage* build_window_page()
{
    auto page = build_page(sidebar::new_attention_badge());
    auto* nav = page.page.get();
    pending_page() = std::move(page);
    return nav;
}

void window_init(AdwApplicationWindow* window)
{
    auto page = std::exchange(pending_page(), std::nullopt);
    if (!page) return;
    auto* today = new TodayWindow {*page, {}, credential_cell(window), std::make_shared<std::optional<Instant>>()};
    auto* app = gtk_window_get_application(GTK_WINDOW(window));
    auto notifier = app ? application_notifier(G_APPLICATION(app)) : nullptr;
    today->handle = init_controller(window, today->page, api_base_url(), today->credential, notifier,
        std::make_shared<bool>(true), std::make_shared<bool>(storage::load_desktop_prefs().notifications),
        onboarding::new_first_run_state(storage::state_dir()), today->last_success);
    live_controllers().push_back({today->handle.controller, today->handle.resident});
    g_object_set_data_full(G_OBJECT(window), TODAY_KEY, today, free_today);

    // The window's bundle is attached after the controllers are built.
    auto weak = core::gobj::WeakRef<AdwApplicationWindow>(window);
    today->adopt_cells = core::gobj::add_idle([weak] {
        auto window = weak.upgrade();
        if (!window) return false;
        auto handles = handles_of(GTK_WINDOW(window.get()));
        auto* today = today_of(GTK_WINDOW(window.get()));
        if (!handles || !today) return false;
        today->page.view->badge = handles->badge;
        auto& resident = *today->handle.resident;
        if (handles->notifier) resident.notifier = handles->notifier;
        if (handles->window_shown) resident.window_visible = handles->window_shown;
        if (handles->notifications_allowed) resident.notifications_enabled = handles->notifications_allowed;
        return false;
    });
}

TodayWindow* today_of(GtkWindow* window)
{
    return static_cast<TodayWindow*>(g_object_get_data(G_OBJECT(window), TODAY_KEY));
}

void teardown_all()
{
    for (auto& live : live_controllers()) {
        if (auto controller = live.controller.lock()) controller->stop();
        if (auto resident = live.resident.lock()) reset_resident_context(resident);
    }
    live_controllers().clear();
}

} // namespace quendry::window::today
