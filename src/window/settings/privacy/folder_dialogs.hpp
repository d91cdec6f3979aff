// The folder chooser as the local copy's "Choose a folder…" row uses it.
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

} // namespace quendry::window::settings::privacy
