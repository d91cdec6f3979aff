// Asking an X11 window to close as the desktop does when a person clicks
// its close button, for tests and benchmarks that drive another process.
#pragma once

#include <string>

namespace quendry::test {

// Sends WM_DELETE_WINDOW to the window with this id (as xdotool prints it);
// false when the display cannot be opened.
bool ask_to_close(const std::string& window_id);

} // namespace quendry::test
