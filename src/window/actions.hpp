// The window-wide actions: refresh the visible page, full screen, and the
// sidebar toggle.
#pragma once

#include "window/pages.hpp"

#include <adwaita.h>

#include <functional>

namespace quendry::window::actions {

// Whether a page's secondary view (the Metric dataset, the Money account
// sheet) is the one showing, by destination id.
using SecondaryViews = std::function<bool(std::string_view page_id)>;

void install_refresh_page(AdwApplicationWindow* window, CurrentDestination current, SecondaryViews secondary);
void refresh_visible_page(GtkWindow* window, const std::string& current, const SecondaryViews& secondary);

void install_fullscreen(AdwApplicationWindow* window);
void install_show_sidebar(AdwApplicationWindow* window, AdwNavigationSplitView* split_view);

// Adds a plain window action, returning it for extra handlers.
GSimpleAction* add_window_action(AdwApplicationWindow* window, const char* name, std::function<void()> on_activate);

} // namespace quendry::window::actions
