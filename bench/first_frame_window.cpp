// Starts the application as `quendry` does, builds the main window and
// exits when the window's first frame has been painted. With
// --minimal it shows a bare libadwaita window instead, the yardstick.
#include "app/application.hpp"
#include "core/resources.hpp"
#include "window/mod.hpp"

#include <adwaita.h>

#include <cstring>

namespace {

bool minimal = false;

void quit_after_first_paint(GtkWidget* window)
{
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
        g_signal_connect(clock, "after-paint",
            G_CALLBACK(+[](GdkFrameClock*, gpointer) { g_application_quit(g_application_get_default()); }), nullptr);
    }),
        nullptr);
}

void on_activate(GApplication* application, gpointer)
{
    GtkWidget* window = nullptr;
    if (minimal) {
        window = adw_application_window_new(GTK_APPLICATION(application));
        gtk_window_set_default_size(GTK_WINDOW(window), 1024, 600);
        auto* toolbar = adw_toolbar_view_new();
        adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), adw_header_bar_new());
        adw_application_window_set_content(ADW_APPLICATION_WINDOW(window), toolbar);
    } else {
        window = GTK_WIDGET(quendry::window::open_main_window(ADW_APPLICATION(application)).get());
    }
    quit_after_first_paint(window);
    gtk_window_present(GTK_WINDOW(window));
}

} // namespace

int main(int argc, char** argv)
{
    minimal = argc > 1 && std::strcmp(argv[1], "--minimal") == 0;
    GApplication* application = nullptr;
    if (minimal) {
        application = G_APPLICATION(adw_application_new("health.quendry.BenchMinimal", G_APPLICATION_NON_UNIQUE));
        g_signal_connect(application, "activate", G_CALLBACK(on_activate), nullptr);
    } else {
        quendry::core::register_resources();
        application = G_APPLICATION(
            quendry::app::build_application("health.quendry.BenchWindow", G_APPLICATION_NON_UNIQUE).release());
        g_signal_handlers_disconnect_matched(application, G_SIGNAL_MATCH_ID,
            g_signal_lookup("activate", G_TYPE_APPLICATION), 0, nullptr, nullptr, nullptr);
        g_signal_connect(application, "activate", G_CALLBACK(on_activate), nullptr);
    }
    int status = g_application_run(application, 1, argv);
    g_object_unref(application);
    return status;
}
