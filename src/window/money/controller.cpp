/*
 * Wires the Money page's widgets to its fetch controllers and keeps them in step. controller_new
 * adds the refresh actions to the window, builds an API client when an address is given, and
 * creates the four tab fetches and the account sheet; each gets a renderer and is started on the
 * ticker. Buttons, actions and signals reach the controllers only through weak pointers, so a
 * handler does nothing once its controller is gone. A page watch, following every pump, sets the
 * refresh action's state and returns to the tabs after a sign-out or when the open account has
 * gone. shutdown stops the fetches first and the watch last.
 */
#include "window/money/controller.hpp"

#include "core/channel.hpp"
#include "core/main_thread.hpp"

namespace quendry::window::money {

namespace pm = page::money;

namespace {

// Connects a handler to the action's "activate" signal with the signature GSimpleAction emits: the
// action and its optional parameter.
template <typename F> void on_activate(GSimpleAction* action, F&& handler)
{
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(action, "activate", std::forward<F>(handler));
}

// The four tabs' fetches, looked up by the tab's name.
struct Tabs {
    std::weak_ptr<pm::OverviewFetch> overview;
    std::weak_ptr<pm::AccountsFetch> accounts;
    std::weak_ptr<pm::SpendingFetch> spending;
    std::weak_ptr<pm::RecurringFetch> recurring;

    // Calls `f` with the visible tab's fetch; false for no tab or no
    // controller.
    template <typename F> bool with(std::string_view tab, F&& f) const
    {
        // Locks the weak pointer for this one call, so the lookup never keeps a freed controller
        // alive.
        auto call = [&](const auto& weak) {
            auto control = weak.lock();
            if (!control) return false;
            f(*control);
            return true;
        };
        if (tab == "overview") return call(overview);
        if (tab == "accounts") return call(accounts);
        if (tab == "spending") return call(spending);
        if (tab == "recurring") return call(recurring);
        // Unknown names, including the empty string passed when the stack has no visible child,
        // find no fetch.
        return false;
    }
};

// The record type comes from the fetch slot's data pointer, so one template serves all four tab
// fetches whatever each one stores.
template <typename Control, typename Render>
void start_pump(const std::shared_ptr<Control>& control, const core::Ticker& ticker, Render render)
{
    using Record = std::remove_cvref_t<decltype(*control->fetch().slot().data())>;
    // The renderer is installed before start, so it is in place when the fetch begins.
    control->fetch().set_renderer(
        [render = std::move(render)](FetchStatus status, std::optional<Record> data) { render(status, data); });
    control->fetch().start(ticker);
}

} // namespace

MoneyControllers controller_new(GActionMap* window, const MoneyPage& page, AdwToastOverlay* toasts,
    const std::optional<std::string>& api_base_url, page::common::CredentialCell credential, const core::Ticker& ticker)
{
    // With a null map the actions are still built and connected below; they are just not reachable
    // through the window.
    if (window) {
        g_action_map_add_action(window, G_ACTION(page.refresh.get()));
        g_action_map_add_action(window, G_ACTION(page.refresh_sheet.get()));
    }
    // A fresh cell stands in for a missing one, so the fetches and the page watch always share one
    // cell.
    if (!credential) credential = page::common::new_credential_cell();
    MoneyControllers controllers;
    // When no address is given, or new_client yields nothing, every controller stays null and each
    // handler below finds nothing to lock.
    auto client = api_base_url ? pm::new_client(*api_base_url) : std::nullopt;
    if (client) {
        controllers.overview = pm::new_overview_fetch(*client, credential);
        start_pump(controllers.overview, ticker,
            [view = page.overview](FetchStatus status, const auto& data) { render_overview(view, status, data); });
        controllers.accounts = pm::new_accounts_fetch(*client, credential);
        start_pump(controllers.accounts, ticker,
            [view = page.accounts, open = page.open_account](
                FetchStatus status, const auto& data) { render_accounts(view, status, data, open.get()); });
        controllers.spending = pm::new_spending_fetch(*client, credential);
        start_pump(controllers.spending, ticker,
            [view = page.spending](FetchStatus status, const auto& data) { render_spending(view, status, data); });
        controllers.recurring = pm::new_recurring_fetch(*client, credential);
        start_pump(controllers.recurring, ticker,
            [view = page.recurring](FetchStatus status, const auto& data) { render_recurring(view, status, data); });
        // The sheet's fetch starts with its own tick callback, which also sets the sheet's refresh
        // action.
        controllers.sheet = std::make_shared<pm::SheetControl>(*client, credential);
        controllers.sheet->fetch().set_renderer([view = page.sheet](FetchStatus status, std::optional<pm::Sheet> data) {
            render_sheet(view, status, data);
        });
        std::weak_ptr<pm::SheetControl> weak_sheet = controllers.sheet;
        controllers.sheet->fetch().start(
            ticker, core::channel::PAGE_PUMP_MS, [weak_sheet, action = page.refresh_sheet] {
                core::assert_main_thread();
                auto sheet = weak_sheet.lock();
                if (!sheet) return;
                sheet->fetch().tick();
                // Refreshing the sheet is allowed only while signed in and with no request in
                // flight.
                g_simple_action_set_enabled(
                    action.get(), sheet->fetch().signed_in() && !sheet->fetch().slot().loading());
            });
    }

    // Tabs keeps weak copies, so the lambdas that capture it do not keep the controllers alive.
    Tabs tabs {controllers.overview, controllers.accounts, controllers.spending, controllers.recurring};
    std::weak_ptr<pm::SpendingFetch> spending = controllers.spending;
    // Previous steps the month by -1 and next by +1.
    for (auto [button, direction] : {std::pair {page.spending.previous, -1}, std::pair {page.spending.next, +1}}) {
        core::gobj::connect<void(GtkButton*)>(button.get(), "clicked", [spending, direction](GtkButton*) {
            if (auto control = spending.lock()) pm::step_spending_month(*control, direction);
        });
    }

    std::weak_ptr<pm::SheetControl> sheet = controllers.sheet;
    on_activate(page.refresh_sheet.get(), [sheet](GSimpleAction*, GVariant*) {
        if (auto control = sheet.lock()) control->refresh();
    });
    // Runs after the page's own handler, which shows the sheet.
    on_activate(page.open_account.get(), [sheet](GSimpleAction*, GVariant* parameter) {
        // Only a string parameter is taken as an account key; anything else is ignored.
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
        if (auto control = sheet.lock()) control->open(g_variant_get_string(parameter, nullptr));
    });
    // Any pop of the navigation view cancels the sheet's request.
    core::gobj::connect<void(AdwNavigationView*, AdwNavigationPage*)>(
        page.navigation.get(), "popped", [sheet](AdwNavigationView*, AdwNavigationPage*) {
            if (auto control = sheet.lock()) control->cancel();
        });

    auto stack = page.tabs;
    // Loads the visible tab only when it has nothing yet, on first mapping of the page and on
    // every tab switch, so hidden tabs fetch nothing until shown.
    auto load_visible = [tabs, stack] {
        const char* name = adw_view_stack_get_visible_child_name(stack.get());
        tabs.with(name ? name : "", [](auto& control) { control.load_if_empty(); });
    };
    core::gobj::connect<void(GtkWidget*)>(page.page.get(), "map", [load_visible](GtkWidget*) { load_visible(); });
    core::gobj::connect<void(AdwViewStack*, GParamSpec*)>(
        page.tabs.get(), "notify::visible-child-name", [load_visible](AdwViewStack*, GParamSpec*) { load_visible(); });

    std::weak_ptr<pm::OverviewFetch> overview = controllers.overview;
    for (const auto& [key, button] : page.overview.ranges) {
        core::gobj::connect<void(GtkToggleButton*)>(
            button.get(), "toggled", [overview, key, sync = page.overview.range_sync](GtkToggleButton* toggled) {
                // Skips toggles made by render_overview while it syncs the buttons to the record,
                // and the toggle-off that a group emits for the button losing its active state.
                if (*sync || !gtk_toggle_button_get_active(toggled)) return;
                if (auto control = overview.lock()) control->choose(pm::RangeKey {key});
            });
    }

    // Refreshes only the tab on screen.
    on_activate(page.refresh.get(), [tabs, stack](GSimpleAction*, GVariant*) {
        const char* name = adw_view_stack_get_visible_child_name(stack.get());
        tabs.with(name ? name : "", [](auto& control) { control.refresh(); });
    });

    auto navigation = page.navigation;
    auto toast_overlay = core::gobj::Ref<AdwToastOverlay>::retain(toasts);
    // Starts false, so a first tick with no credential does not pop the navigation view.
    auto was_signed_in = std::make_shared<bool>(false);
    controllers.watch = std::make_shared<page::common::PageWatch>();
    controllers.watch->start(ticker, core::channel::PAGE_PUMP_MS, credential,
        [credential, navigation, toast_overlay, sheet, tabs, stack, refresh = page.refresh, was_signed_in] {
            core::assert_main_thread();
            bool present = credential->has_value();
            // Only a change from signed in to signed out returns to the tabs.
            if (*was_signed_in && !present) adw_navigation_view_pop_to_tag(navigation.get(), "money-root");
            *was_signed_in = present;
            // When the sheet reports its account gone, the view returns to the tabs and a toast
            // says why.
            if (auto control = sheet.lock(); control && control->take_account_gone()) {
                adw_navigation_view_pop_to_tag(navigation.get(), "money-root");
                if (toast_overlay)
                    adw_toast_overlay_add_toast(toast_overlay.get(), adw_toast_new(std::string(ACCOUNT_GONE).c_str()));
            }
            bool idle = false;
            const char* name = adw_view_stack_get_visible_child_name(stack.get());
            // A tab without a controller counts as loading.
            tabs.with(name ? name : "", [&](auto& control) { idle = !control.loading(); });
            // For example, signed in with the Spending tab mid-load gives idle false, so the
            // action is disabled until the load ends.
            g_simple_action_set_enabled(refresh.get(), present && idle);
        });
    // Controllers that were never built are skipped.
    for (auto* pump : {controllers.overview ? &controllers.overview->fetch().pump() : nullptr,
             controllers.accounts ? &controllers.accounts->fetch().pump() : nullptr,
             controllers.spending ? &controllers.spending->fetch().pump() : nullptr,
             controllers.recurring ? &controllers.recurring->fetch().pump() : nullptr,
             controllers.sheet ? &controllers.sheet->fetch().pump() : nullptr}) {
        if (pump) controllers.watch->follow(*pump);
    }
    // The refresh action follows the tab on screen.
    std::weak_ptr<page::common::PageWatch> watch = controllers.watch;
    core::gobj::connect<void(AdwViewStack*, GParamSpec*)>(
        page.tabs.get(), "notify::visible-child-name", [watch](AdwViewStack*, GParamSpec*) {
            // Wakes the watch so the refresh action's state follows a tab switch.
            if (auto held = watch.lock()) held->wake();
        });
    return controllers;
}

void shutdown(MoneyControllers& controllers)
{
    // Null controllers, as when no client was built, are skipped.
    if (controllers.overview) controllers.overview->fetch().stop();
    if (controllers.accounts) controllers.accounts->fetch().stop();
    if (controllers.spending) controllers.spending->fetch().stop();
    if (controllers.recurring) controllers.recurring->fetch().stop();
    if (controllers.sheet) controllers.sheet->fetch().stop();
    // The window's action group goes with the window: a watch still
    // ticking would announce the refresh action's state to a freed group.
    if (controllers.watch) controllers.watch->stop();
}

} // namespace quendry::window::money
