#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace quendry::test {

// Runs the default main context until `done` holds or the time-out
// (stretched by support/patience.hpp) passes; returns whether it held.
bool run_until(const std::function<bool()>& done, int timeout_ms = 5000);

// Lets pending layout and drawing happen (a few frames).
void settle(int ms = 300);

// Renders a mapped window to QUENDRY_SCREENSHOT_DIR/<name>.png and returns
// the path (empty when rendering failed).
std::filesystem::path save_screenshot(GtkWidget* window, std::string_view name);

} // namespace quendry::test
