// The application's "shutdown" handlers. GLib runs them in connection
// order, which is the order the window build connects them: the navigation
// record first, then the page controllers, the background services last.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

namespace quendry::window::ui_glue {

enum class ShutdownStep {
    Navigation,
    Understory,
    Metric,
    Sources,
    Money,
    Calendar,
    LocalSource,
    People,
    Places,
    Chat,
    Privacy,
    Resident,
};

std::string_view shutdown_step_name(ShutdownStep step);

void connect_app_shutdown(GApplication* application, ShutdownStep step, std::function<void()> handler);

// Sees each step as it starts; for diagnosing the order.
using ShutdownObserver = std::function<void(ShutdownStep)>;
void set_shutdown_observer(ShutdownObserver observer);

} // namespace quendry::window::ui_glue
