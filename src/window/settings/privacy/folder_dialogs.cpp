/*
 * Turns GTK's asynchronous folder dialog into a single callback that receives a FolderChoice.
 * select_folder moves the callback to the heap and passes it to the dialog as user data.
 * on_folder_selected takes ownership back, turns the result into a choice and runs the callback
 * once.
 */
#include "window/settings/privacy/folder_dialogs.hpp"

#include "core/gobj.hpp"

#include <memory>
#include <string>

namespace quendry::window::settings::privacy {

using core::gobj::Ref;

namespace {

using Done = std::function<void(FolderChoice)>;

FolderChoice folder_choice(GtkFileDialog* dialog, GAsyncResult* result)
{
    core::gobj::ErrorPtr error;
    auto file = Ref<GFile>::adopt(gtk_file_dialog_select_folder_finish(dialog, result, error.out()));
    if (!file) {
        // Only GTK's dismissed error counts as a plain dismissal; any other error is reported as a
        // failure.
        if (error.matches(GTK_DIALOG_ERROR, GTK_DIALOG_ERROR_DISMISSED)) return ChooserDismissed {};
        return ChooserFailed {};
    }
    core::gobj::GStr path(g_file_get_path(file.get()));
    // A folder with no local path, such as a remote location, can't hold the copy.
    if (!path) return ChosenRemote {};
    return std::filesystem::path(path.get());
}

void on_folder_selected(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    auto choice = folder_choice(GTK_FILE_DIALOG(source), result);
    // An empty function is skipped; either way the callback is freed when done leaves scope.
    if (*done) (*done)(std::move(choice));
}

} // namespace

void select_folder(GtkWindow* parent, const FolderRequest& request, std::function<void(FolderChoice)> done)
{
    auto dialog = Ref<GtkFileDialog>::adopt(gtk_file_dialog_new());
    gtk_file_dialog_set_modal(dialog.get(), TRUE);
    gtk_file_dialog_set_title(dialog.get(), std::string(request.title).c_str());
    gtk_file_dialog_set_accept_label(dialog.get(), std::string(request.accept_label).c_str());
    if (request.initial_folder) {
        auto folder = Ref<GFile>::adopt(g_file_new_for_path(request.initial_folder->c_str()));
        gtk_file_dialog_set_initial_folder(dialog.get(), folder.get());
    }
    // The running chooser keeps its own reference to the dialog.
    gtk_file_dialog_select_folder(dialog.get(), parent, nullptr, on_folder_selected, new Done(std::move(done)));
}

} // namespace quendry::window::settings::privacy
