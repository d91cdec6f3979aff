// Where the window build calls into parts that are built elsewhere: the
// pages and their controllers, the sign-in shell and the background
// services. Each hook has the shape the build needs; until a part lands its
// hook keeps the window whole with the smallest behaviour (an empty page
// titled after its destination, no controller, no sign-in screens).
#pragma once

#include "window/destination.hpp"
#include "window/notifier.hpp"
#include "window/ui_glue/hold.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string_view>

namespace quendry::window::hooks {

// A destination's page before its own build exists.
AdwNavigationPage* build_page(const Destination& destination);

// The sign-in shell's top-level stack with the toast overlay as its
// "shell" child.
GtkStack* build_sign_in_page(AdwToastOverlay* shell);

// Window actions the Metric, Money and People pages add.
void register_page_actions(AdwApplicationWindow* window);

// The view stacks whose visible child the navigation record keeps, and
// the pages' own ways to show a saved sub-view.
AdwViewStack* money_view_stack();
AdwViewStack* people_view_stack();
AdwViewStack* places_view_stack();
void money_restore_canvas(std::string_view name);
void people_show_canvas(std::string_view name);
void places_restore_canvas(std::string_view name);

// Whether the Metric dataset page and the Money account sheet are showing.
bool metric_dataset_visible();
bool money_sheet_visible();

// The rest of the build: desktop switches, self-update, API address,
// sign-in controller, welcome page and account gate, page controllers.
void wire_desktop_switches();
void start_self_update(AdwToastOverlay* overlay);
void build_sign_in_controller(AdwApplicationWindow* window);
void build_welcome_page();
void build_account_gate();
void init_page_controllers(AdwApplicationWindow* window);

// Stop handlers of the page controllers, in shutdown order.
void understory_shutdown();
void metric_shutdown();
void sources_teardown();
void money_shutdown();
void calendar_shutdown();
void localsource_shutdown();
void people_cancel_fetches();
void places_shutdown();
void chat_teardown();
void privacy_shutdown();

// Background services: tray, the Today teardown, the credential copy.
void resident_stop_tray();
void today_teardown();
void resident_forget_credential();

} // namespace quendry::window::hooks
