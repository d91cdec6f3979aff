// The welcome page shown on a computer where no account has completed its
// first run yet.
#pragma once

#include "window/auth/controller.hpp"

namespace quendry::window::onboarding {

inline constexpr const char* WELCOME_TITLE = "Welcome to Quendry";

// Adds the page to the window stack as "welcome" and remembers it and its
// "Continue" button in the controller (replacing an earlier pair).
void build_welcome_page(const auth::ControllerRef& controller);

} // namespace quendry::window::onboarding
