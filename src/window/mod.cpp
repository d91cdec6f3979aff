#include "window/mod.hpp"

namespace quendry::window {

core::gobj::Ref<AdwApplicationWindow> build_main_window(AdwApplication* application)
{
    auto* window = ADW_APPLICATION_WINDOW(adw_application_window_new(GTK_APPLICATION(application)));
    gtk_window_set_title(GTK_WINDOW(window), "Quendry");
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
    gtk_widget_set_name(GTK_WIDGET(window), "main-window");

    auto* status = adw_status_page_new();
    adw_status_page_set_icon_name(ADW_STATUS_PAGE(status), "health.quendry.Quendry");
    adw_status_page_set_title(ADW_STATUS_PAGE(status), "Quendry");

    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), adw_header_bar_new());
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), status);
    adw_application_window_set_content(window, toolbar);

    // The application holds its own reference to the window.
    return core::gobj::Ref<AdwApplicationWindow>::retain(window);
}

} // namespace quendry::window
