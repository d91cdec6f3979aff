// How the window build reaches the Today page: the page is built with the
// other pages, its controller once the window exists, and both stay on the
// window until it goes.
#pragma once

#include "window/today/controller.hpp"

#include <adwaita.h>

namespace quendry::window::today {

struct TodayWindow {
    TodayPage page;
    TodayHandle handle;
    CredentialCell credential;
    LastSuccessCell last_success;
    core::gobj::SourceId adopt_cells {};
};

// Builds the page and keeps it for the next window_init().
AdwNavigationPage* build_window_page();
// Builds the controller for the page built last; the window's shared cells
// (badge, notifier, visibility, notification choice) are taken over as soon
// as the window's bundle is attached.
void window_init(AdwApplicationWindow* window);
// Null for a window without a Today page.
TodayWindow* today_of(GtkWindow* window);
// The application's "shutdown": every Today controller stops.
void teardown_all();

} // namespace quendry::window::today
