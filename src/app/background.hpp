// The background duty a new main window starts: the self-update thread
// with its Restart toast.
#pragma once

#include <adwaita.h>

namespace quendry::app {

void start_background_services(AdwApplicationWindow* window);

} // namespace quendry::app
