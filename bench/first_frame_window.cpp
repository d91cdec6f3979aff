// The yardstick for the first-frame benchmark: a bare libadwaita program
// with the main window's shape (a split view, a sidebar of ten rows, a
// content page under a header bar) that says "first-frame" on its standard
// output when its window has painted once, and quits. Without
// QUENDRY_REPORT_FIRST_FRAME it stays open: the idle benchmark's yardstick.
#include "app/first_frame.hpp"

#include <adwaita.h>

namespace {

const char* const ROWS[]
    = {"Today", "Understory", "Calendar", "People", "Places", "Metric", "Money", "Ask", "Sources", "Settings"};

GtkWidget* toolbar_page(const char* title, GtkWidget* content)
{
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), adw_header_bar_new());
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), content);
    return GTK_WIDGET(adw_navigation_page_new(toolbar, title));
}

void on_activate(GApplication* application, gpointer)
{
    auto* window = adw_application_window_new(GTK_APPLICATION(application));
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 600);

    auto* list = gtk_list_box_new();
    gtk_widget_add_css_class(list, "navigation-sidebar");
    for (const auto* name : ROWS) {
        auto* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        gtk_box_append(GTK_BOX(row), gtk_image_new_from_icon_name("folder-symbolic"));
        gtk_box_append(GTK_BOX(row), gtk_label_new(name));
        gtk_list_box_append(GTK_LIST_BOX(list), row);
    }
    auto* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), list);

    auto* split = adw_navigation_split_view_new();
    adw_navigation_split_view_set_sidebar(
        ADW_NAVIGATION_SPLIT_VIEW(split), ADW_NAVIGATION_PAGE(toolbar_page("Quendry", scrolled)));
    adw_navigation_split_view_set_content(
        ADW_NAVIGATION_SPLIT_VIEW(split), ADW_NAVIGATION_PAGE(toolbar_page("Today", adw_status_page_new())));
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), split);

    // Only when asked, as the application does: the idle benchmark keeps
    // this window open.
    if (g_getenv("QUENDRY_REPORT_FIRST_FRAME")) quendry::app::report_first_frame(GTK_WINDOW(window));
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

int main(int argc, char** argv)
{
    auto* application = G_APPLICATION(adw_application_new("health.quendry.BenchBare", G_APPLICATION_NON_UNIQUE));
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), nullptr);
    int status = g_application_run(application, argc, argv);
    g_object_unref(application);
    return status;
}
