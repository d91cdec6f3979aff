#include "app/application.hpp"

#include "app/app_actions.hpp"
#include "app/background.hpp"
#include "app/first_frame.hpp"
#include "window/mod.hpp"

namespace quendry::app {

namespace {

void on_app_activate(GApplication* application)
{
    auto* gtk_app = GTK_APPLICATION(application);
    // A second launch reaches this instance through the session bus: show
    // the window we have instead of building another.
    if (GList* windows = gtk_application_get_windows(gtk_app)) {
        gtk_window_present(GTK_WINDOW(windows->data));
        return;
    }
    auto window = window::open_main_window(ADW_APPLICATION(application));
    if (g_getenv("QUENDRY_REPORT_FIRST_FRAME")) report_first_frame(GTK_WINDOW(window.get()));
    start_background_services(window.get());
    gtk_window_present(GTK_WINDOW(window.get()));
}

} // namespace

core::gobj::Ref<AdwApplication> build_application(const char* application_id, GApplicationFlags flags)
{
    auto application = core::gobj::Ref<AdwApplication>::adopt(adw_application_new(application_id, flags));
    g_signal_connect(application.get(), "activate", G_CALLBACK(on_app_activate), nullptr);
    install_app_actions(application.get());
    return application;
}

int run_application(int argc, char** argv)
{
    auto application = build_application(APP_ID, G_APPLICATION_DEFAULT_FLAGS);
    int status = g_application_run(G_APPLICATION(application.get()), argc, argv);
    application.reset();
    return status;
}

} // namespace quendry::app
