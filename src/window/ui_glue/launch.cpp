#include "window/ui_glue/launch.hpp"

#include "core/gobj.hpp"

#include <string>

namespace quendry::window::ui_glue {

namespace {

struct LaunchContext {
    core::gobj::Ref<GtkUriLauncher> launcher;
    core::gobj::Ref<AdwToastOverlay> overlay;
};

void on_launched(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<LaunchContext> context(static_cast<LaunchContext*>(data));
    core::gobj::ErrorPtr error;
    if (gtk_uri_launcher_launch_finish(GTK_URI_LAUNCHER(source), result, error.out())) return;
    adw_toast_overlay_add_toast(context->overlay.get(), adw_toast_new(BROWSER_FAILED_TOAST));
}

} // namespace

void launch_uri(GtkWindow* parent, AdwToastOverlay* overlay, std::string_view uri)
{
    auto* context = new LaunchContext {
        core::gobj::Ref<GtkUriLauncher>::adopt(gtk_uri_launcher_new(std::string(uri).c_str())),
        core::gobj::Ref<AdwToastOverlay>::retain(overlay),
    };
    gtk_uri_launcher_launch(context->launcher.get(), parent, nullptr, on_launched, context);
}

} // namespace quendry::window::ui_glue
