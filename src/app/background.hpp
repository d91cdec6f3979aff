// The background duties a new main window starts: the opened and zone
// reporter fed by input in the window and by the Today refresh, and the
// self-update thread with its Restart toast.
#pragma once

#include <adwaita.h>

namespace quendry::app {

void start_background_services(AdwApplicationWindow* window);

} // namespace quendry::app
