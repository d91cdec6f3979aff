#pragma once

#include <adwaita.h>

#include "core/gobj.hpp"

namespace quendry::app {

inline constexpr const char* APP_ID = "health.quendry.Quendry";

// The application object with its "activate" handler connected.
core::gobj::Ref<AdwApplication> build_application(const char* application_id, GApplicationFlags flags);

// Runs the windowed mode to its end; the result is the run call's status.
int run_application(int argc, char** argv);

} // namespace quendry::app
