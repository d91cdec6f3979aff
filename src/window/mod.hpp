// The main window: split view, sidebar, pages, actions, restore and the
// application's shutdown order.
#pragma once

#include "core/gobj.hpp"
#include "storage/dirs.hpp"
#include "window/context.hpp"
#include "window/pages.hpp"
#include "window/restore.hpp"
#include "window/ui_glue/hold.hpp"

#include <adwaita.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::window {

inline constexpr const char* WINDOW_TITLE = "Quendry";

// The canvas stacks of the pages built so far that have them, by
// destination id; navigation saving reads them.
using CanvasStacks = std::vector<std::pair<std::string_view, core::gobj::Ref<AdwViewStack>>>;

// The shell's widgets, its page slots and the context every page shares.
// Members are references; cloning the bundle copies references.
struct WindowHandles {
    ContextRef context;
    core::gobj::WeakRef<AdwApplicationWindow> window;
    core::gobj::Ref<GtkStack> top_stack;
    core::gobj::Ref<AdwToastOverlay> toast_overlay;
    core::gobj::Ref<AdwNavigationSplitView> split_view;
    core::gobj::Ref<GtkListBox> primary_list;
    core::gobj::Ref<GtkListBox> utility_list;
    std::shared_ptr<PageRegistry> pages;
    CurrentDestination current;
    std::shared_ptr<restore::NavRecord> saved_record;
    std::shared_ptr<CanvasStacks> canvas_stacks;
    storage::OptPath state_dir;
    ui_glue::HoldCell hold;
    // Set once the tray and the session watches, which wait for the first
    // painted frame, have started.
    std::shared_ptr<bool> session_services_started = std::make_shared<bool>(false);
};

core::gobj::Ref<AdwApplicationWindow> open_main_window(AdwApplication* application);
core::gobj::Ref<AdwApplicationWindow> build_main_window(AdwApplication* application, const storage::OptPath& state_dir);

// The bundle of a window built here; null for any other window.
std::shared_ptr<WindowHandles> handles_of(GtkWindow* window);

} // namespace quendry::window
