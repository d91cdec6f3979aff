/*
 * Builds the welcome page: a status page with icon, title, description and a Continue button,
 * inside a toolbar view whose header bar carries the main menu, wrapped in a navigation page. The
 * page is added to the window stack under the welcome name, and the controller keeps references to
 * it and to the button. Clicking Continue moves the stack to sign-in, selects the phone step,
 * makes the inputs usable and focuses the current step. The click handler holds only a weak
 * pointer, so once the controller is gone a click does nothing.
 */
#include "window/onboarding/welcome.hpp"

#include "window/canvas.hpp"

namespace quendry::window::onboarding {

namespace {

constexpr const char* WELCOME_ICON = "health.quendry.Quendry";
constexpr const char* WELCOME_DESCRIPTION
    = "Quendry is your wellness companion, and it can keep refreshing in the background even after you close this "
      "window. The first time you close it, you'll choose whether it keeps running, and Settings holds that choice "
      "afterward.";

// Writes nothing: the first run is recorded only once an account has
// fetched its first page.
void on_continue_clicked(auth::SignInController& c)
{
    // The focus call comes last, after the phone step is visible and its inputs are no longer
    // busy.
    gtk_stack_set_visible_child_name(c.shell.window_stack.get(), auth::STACK_SIGN_IN);
    gtk_stack_set_visible_child_name(c.shell.steps.stack.get(), auth::STEP_PHONE);
    auth::set_inputs_busy(c, false);
    auth::focus_current_step(c);
}

} // namespace

void build_welcome_page(const auth::ControllerRef& controller)
{
    auto* button = gtk_button_new_with_label("Continue");
    gtk_widget_add_css_class(button, "pill");
    gtk_widget_add_css_class(button, "suggested-action");
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);

    auto* status = adw_status_page_new();
    adw_status_page_set_icon_name(ADW_STATUS_PAGE(status), WELCOME_ICON);
    adw_status_page_set_title(ADW_STATUS_PAGE(status), WELCOME_TITLE);
    adw_status_page_set_description(ADW_STATUS_PAGE(status), WELCOME_DESCRIPTION);
    adw_status_page_set_child(ADW_STATUS_PAGE(status), button);

    auto* header = adw_header_bar_new();
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), GTK_WIDGET(canvas::main_menu_button()));
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), status);
    auto* page = ADW_NAVIGATION_PAGE(adw_navigation_page_new(toolbar, WELCOME_TITLE));

    auto* stack = controller->shell.window_stack.get();
    // A page from an earlier build is removed first, so the new one can take the same child name
    // in the stack.
    if (auto* old = gtk_stack_get_child_by_name(stack, auth::STACK_WELCOME)) gtk_stack_remove(stack, old);
    gtk_stack_add_named(stack, GTK_WIDGET(page), auth::STACK_WELCOME);
    // Retained references let the controller reach the page and button after this function
    // returns.
    controller->welcome_page = core::gobj::Ref<AdwNavigationPage>::retain(page);
    controller->welcome_button = core::gobj::Ref<GtkButton>::retain(GTK_BUTTON(button));

    // A weak pointer keeps the button's handler from holding the controller alive, since the
    // controller in turn holds the button.
    std::weak_ptr<auth::SignInController> weak = controller;
    core::gobj::connect<void(GtkButton*)>(button, "clicked", [weak](GtkButton*) {
        if (auto c = weak.lock()) on_continue_clicked(*c);
    });
}

} // namespace quendry::window::onboarding
