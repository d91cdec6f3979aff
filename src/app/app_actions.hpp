// The application's own actions and every accelerator of the program.
#pragma once

#include "window/action_tables.hpp"

#include <adwaita.h>

namespace quendry::app {

// Once, while the application is built and before it runs. Window actions
// need not exist yet: their accelerators apply once the window adds them.
void install_app_actions(AdwApplication* application);

void add_target_actions(AdwApplication* application);
void on_target_action(GtkApplication* application, window::AppTarget target);

void show_about(GtkApplication* application);
void show_shortcuts_window(GtkApplication* application);

} // namespace quendry::app
