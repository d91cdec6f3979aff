#include "window/hooks.hpp"

#include "window/account_gate/gate.hpp"
#include "window/onboarding/welcome.hpp"

namespace quendry::window::hooks {

GtkStack* build_sign_in_page(AdwToastOverlay* overlay, std::optional<auth::SignInShell>& shell)
{
    shell = auth::build_sign_in_page(GTK_WIDGET(overlay));
    return shell->window_stack.get();
}

auth::ControllerRef build_sign_in_controller(
    AdwApplicationWindow* window, auth::SignInShell shell, const WindowContext& context)
{
    // The window took the stack as its content; the banner goes above it.
    auto stack = shell.window_stack;
    adw_application_window_set_content(window, GTK_WIDGET(shell.outer.get()));
    gtk_box_append(shell.outer.get(), GTK_WIDGET(stack.get()));
    return auth::build_sign_in_controller(window, std::move(shell), context.addresses.api, context.state_dir,
        auth::main_loop_ticker(), context.credential, context.epoch);
}

void build_welcome_page(const auth::ControllerRef& controller)
{
    if (controller) onboarding::build_welcome_page(controller);
}

void build_account_gate(const auth::ControllerRef& controller, const WindowContext& context)
{
    if (!controller) return;
    auto window = controller->window.upgrade();
    // With a refused address nobody can sign in, so there is nothing to gate.
    if (!window || !context.addresses.api) return;
    auto gate
        = account_gate::build_account_gate(window.get(), *context.addresses.api, context.credential, context.epoch);
    if (gate) gate->ai_choice = context.ai_choice;
}

void wire_desktop_switches(WindowContext&)
{
}

} // namespace quendry::window::hooks
