// Where the window build calls into the shell's parts that are not pages:
// the sign-in shell, the welcome page, the account gate and the background
// services. Each hook has the shape the build needs; until a part lands its
// hook keeps the window whole with the smallest behaviour.
#pragma once

#include "window/auth/controller.hpp"
#include "window/context.hpp"

#include <adwaita.h>

namespace quendry::window::hooks {

// The sign-in shell's top-level stack with the toast overlay as its
// "shell" child; the shell waits in `shell` for its controller.
GtkStack* build_sign_in_page(AdwToastOverlay* overlay, std::optional<auth::SignInShell>& shell);

// The sign-in controller writes the context's credential cell and epoch.
auth::ControllerRef build_sign_in_controller(
    AdwApplicationWindow* window, auth::SignInShell shell, const WindowContext& context);
void build_welcome_page(const auth::ControllerRef& controller);
void build_account_gate(const auth::ControllerRef& controller, const WindowContext& context);

// Background and desktop services.
void wire_desktop_switches(WindowContext& context);

} // namespace quendry::window::hooks
