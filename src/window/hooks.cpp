#include "window/hooks.hpp"

#include "app/base_url.hpp"
#include "storage/dirs.hpp"
#include "window/account_gate/gate.hpp"
#include "window/auth/controller.hpp"
#include "window/canvas.hpp"
#include "window/onboarding/welcome.hpp"
#include "window/today/window_entry.hpp"

#include <optional>
#include <string>

namespace quendry::window::hooks {

namespace {

// The window build runs these hooks in order on the main thread: the shell
// built first waits here for its controller, and the controller for the
// welcome page and the account gate.
std::optional<auth::SignInShell> pending_shell;
auth::ControllerRef building_controller;

} // namespace

AdwNavigationPage* build_page(const Destination& destination)
{
    if (destination.id == "today") return today::build_window_page();
    auto* header = adw_header_bar_new();
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), GTK_WIDGET(canvas::main_menu_button()));
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    auto* status = adw_status_page_new();
    adw_status_page_set_icon_name(ADW_STATUS_PAGE(status), std::string(destination.icon_name).c_str());
    adw_status_page_set_title(ADW_STATUS_PAGE(status), std::string(destination.heading).c_str());
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), status);
    std::string tag(destination.id);
    tag += "-page";
    auto* page = adw_navigation_page_new_with_tag(toolbar, std::string(destination.heading).c_str(), tag.c_str());
    gtk_widget_set_name(GTK_WIDGET(page), tag.c_str());
    return page;
}

GtkStack* build_sign_in_page(AdwToastOverlay* shell)
{
    pending_shell = auth::build_sign_in_page(GTK_WIDGET(shell));
    return pending_shell->window_stack.get();
}

void register_page_actions(AdwApplicationWindow*)
{
}

AdwViewStack* money_view_stack()
{
    return nullptr;
}
AdwViewStack* people_view_stack()
{
    return nullptr;
}
AdwViewStack* places_view_stack()
{
    return nullptr;
}
void money_restore_canvas(std::string_view)
{
}
void people_show_canvas(std::string_view)
{
}
void places_restore_canvas(std::string_view)
{
}

bool metric_dataset_visible()
{
    return false;
}
bool money_sheet_visible()
{
    return false;
}

void wire_desktop_switches()
{
}
void start_self_update(AdwToastOverlay*)
{
}
void build_sign_in_controller(AdwApplicationWindow* window)
{
    if (!pending_shell) return;
    auto shell = std::move(*pending_shell);
    pending_shell.reset();
    // The window took the stack as its content; the banner goes above it.
    auto stack = shell.window_stack;
    adw_application_window_set_content(window, GTK_WIDGET(shell.outer.get()));
    gtk_box_append(shell.outer.get(), GTK_WIDGET(stack.get()));
    building_controller = auth::build_sign_in_controller(window, std::move(shell),
        app::api_base_url(app::read_env(app::API_BASE_URL_VARIABLE)), storage::state_dir(), auth::main_loop_ticker());
}

void build_welcome_page()
{
    if (building_controller) onboarding::build_welcome_page(building_controller);
}

void build_account_gate()
{
    auto controller = std::move(building_controller);
    building_controller.reset();
    if (!controller) return;
    auto window = controller->window.upgrade();
    auto api = app::api_base_url(app::read_env(app::API_BASE_URL_VARIABLE));
    // With a refused address nobody can sign in, so there is nothing to gate.
    if (!window || !api) return;
    account_gate::build_account_gate(window.get(), *api, controller->state.credential, controller->state.epoch);
}
void init_page_controllers(AdwApplicationWindow* window)
{
    today::window_init(window);
}

void understory_shutdown()
{
}
void metric_shutdown()
{
}
void sources_teardown()
{
}
void money_shutdown()
{
}
void calendar_shutdown()
{
}
void localsource_shutdown()
{
}
void people_cancel_fetches()
{
}
void places_shutdown()
{
}
void chat_teardown()
{
}
void privacy_shutdown()
{
}

void resident_stop_tray()
{
}
void today_teardown()
{
    today::teardown_all();
}
void resident_forget_credential()
{
}

} // namespace quendry::window::hooks
