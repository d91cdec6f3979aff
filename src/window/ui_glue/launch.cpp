#include "window/ui_glue/launch.hpp"

#include "core/gobj.hpp"
#include "window/ui_glue/toast.hpp"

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

struct FolderContext {
    core::gobj::Ref<GtkFileLauncher> launcher;
    core::gobj::Ref<AdwToastOverlay> overlay;
};

void on_folder_opened(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<FolderContext> context(static_cast<FolderContext*>(data));
    core::gobj::ErrorPtr error;
    if (gtk_file_launcher_open_containing_folder_finish(GTK_FILE_LAUNCHER(source), result, error.out())) return;
    // No file manager answered (none installed, or it refused): without a
    // word the click would look ignored.
    show_toast(context->overlay.get(), FILE_MANAGER_FAILED_TOAST);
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

void open_folder(GtkWindow* parent, AdwToastOverlay* overlay, const std::filesystem::path& path)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    if (error) {
        show_toast(overlay, FOLDER_UNAVAILABLE_TOAST);
        return;
    }
    auto file = core::gobj::Ref<GFile>::adopt(g_file_new_for_path(resolved.c_str()));
    auto* context = new FolderContext {
        core::gobj::Ref<GtkFileLauncher>::adopt(gtk_file_launcher_new(file.get())),
        core::gobj::Ref<AdwToastOverlay>::retain(overlay),
    };
    gtk_file_launcher_open_containing_folder(context->launcher.get(), parent, nullptr, on_folder_opened, context);
}

} // namespace quendry::window::ui_glue
