#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace quendry::test {

// Runs the default main context until `done` holds or the time-out
// (stretched by support/patience.hpp) passes; returns whether it held.
bool run_until(const std::function<bool()>& done, int timeout_ms = 5000);

// Runs the default main context until `widget`'s window has painted two
// frames that began after this call, with the main context drained between
// them: whatever was changed before the call, and whatever the first
// layout set off (a scroll adjustment, a stack's new child), is on screen.
// False when the widget has no frame clock (it is not realized) or the
// frames did not come within the time-out (stretched by patience.hpp).
bool wait_for_frame(GtkWidget* widget, int timeout_ms = 5000);

// Dispatches everything the default main context has ready, without
// waiting for anything more.
void drain_pending();

// Renders a mapped window to QUENDRY_SCREENSHOT_DIR/<name>.png and returns
// the path (empty when rendering failed).
std::filesystem::path save_screenshot(GtkWidget* window, std::string_view name);

} // namespace quendry::test
