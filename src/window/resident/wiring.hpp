// Keeping Quendry running without its window: what closing the window
// means, the hold while it is hidden, the one-time explainer, refreshes
// after a resume or a returning network, the tray item and the activity
// reporter. Wired once by the main window build, after every page.
#pragma once

#include "storage/desktop.hpp"
#include "window/mod.hpp"
#include "window/notifier.hpp"
#include "window/ui_glue/hold.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>

namespace quendry::window::resident {

inline constexpr const char* CLOSE_HEADING = "Close Quendry?";
inline constexpr const char* CLOSE_BODY
    = "Quendry can keep refreshing in the background after its window closes. You can change this later in Settings.";

using PrefsCell = std::shared_ptr<storage::DesktopPrefs>;

// `stop_today` tears the Today controller down at shutdown.
void wire_window(AdwApplicationWindow* window, AdwApplication* application, const WindowHandles& handles,
    std::function<void()> stop_today);

// Takes the hold once, shows the explainer once ever, hides the window.
void hide_to_background(GtkWindow* window, GApplication* application, const PrefsCell& prefs,
    const std::shared_ptr<Notifier>& notifier, const ui_glue::HoldCell& hold);

struct CloseDialogTargets {
    core::gobj::WeakRef<GtkWindow> window;
    core::gobj::WeakRef<GApplication> application;
    PrefsCell prefs;
    std::shared_ptr<Notifier> notifier;
    ui_glue::HoldCell hold;
    std::shared_ptr<bool> dialog_open;
};

// "Close Quendry?" on the window; its answer clears `dialog_open`.
void ask_close(const CloseDialogTargets& targets);

} // namespace quendry::window::resident
