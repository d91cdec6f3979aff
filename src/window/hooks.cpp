#include "window/hooks.hpp"

#include "window/canvas.hpp"
#include "window/today/window_entry.hpp"

#include <string>

namespace quendry::window::hooks {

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
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, GTK_WIDGET(shell), "shell");
    gtk_stack_set_visible_child_name(stack, "shell");
    return stack;
}

void register_page_actions(AdwApplicationWindow*) {}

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
void money_restore_canvas(std::string_view) {}
void people_show_canvas(std::string_view) {}
void places_restore_canvas(std::string_view) {}

bool metric_dataset_visible()
{
    return false;
}
bool money_sheet_visible()
{
    return false;
}

void wire_desktop_switches() {}
void start_self_update(AdwToastOverlay*) {}
void build_sign_in_controller(AdwApplicationWindow*) {}
void build_welcome_page() {}
void build_account_gate() {}
void init_page_controllers(AdwApplicationWindow* window)
{
    today::window_init(window);
}

void understory_shutdown() {}
void metric_shutdown() {}
void sources_teardown() {}
void money_shutdown() {}
void calendar_shutdown() {}
void localsource_shutdown() {}
void people_cancel_fetches() {}
void places_shutdown() {}
void chat_teardown() {}
void privacy_shutdown() {}

void resident_stop_tray() {}
void today_teardown()
{
    today::teardown_all();
}
void resident_forget_credential() {}

} // namespace quendry::window::hooks
