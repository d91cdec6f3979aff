#pragma once

#include <adwaita.h>

#include "core/gobj.hpp"

namespace quendry::window {

// Builds the main window; the application keeps it.
core::gobj::Ref<AdwApplicationWindow> build_main_window(AdwApplication* application);

} // namespace quendry::window
