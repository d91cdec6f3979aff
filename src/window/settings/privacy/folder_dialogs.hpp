// The file chooser and the file manager as the local copy's rows use them.
#pragma once

#include "window/settings/privacy/controller.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace quendry::window::settings::privacy {

struct FolderRequest {
    std::string_view title;
    std::string_view accept_label;
    std::optional<std::filesystem::path> initial_folder;
};

// A modal folder chooser over `parent`; `done` runs once with its outcome.
void select_folder(GtkWindow* parent, const FolderRequest& request, std::function<void(FolderChoice)> done);

// Shows `path` selected in its folder in the file manager.
void open_containing_folder(GtkWindow* parent, const std::filesystem::path& path);

} // namespace quendry::window::settings::privacy
