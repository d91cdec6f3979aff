// One row per destination: how the window builds the page, starts its
// controller, refreshes it, restores its canvases and stops it. Each page
// describes itself with one of these; only the page table knows them all.
#pragma once

#include "window/context.hpp"
#include "window/destination.hpp"
#include "window/pages.hpp"
#include "window/ui_glue/shutdown.hpp"

#include <adwaita.h>

#include <optional>
#include <span>
#include <string_view>

namespace quendry::window {

struct PageRow {
    std::string_view id;
    // Builds the page's widgets before the window exists: sets slot.page and
    // may keep the page's own state in slot.state.
    void (*build)(WindowContext& context, const Destination& destination, PageSlot& slot) = nullptr;
    // Starts the controller once the window and the sign-in exist; it adds
    // the page's window actions. Null for a page without a controller.
    void (*init)(WindowContext& context, PageSlot& slot) = nullptr;
    // The window action "refresh-page" activates for this page, and the one
    // for its secondary view while secondary_showing() says it shows.
    std::optional<std::string_view> refresh_action {};
    std::optional<std::string_view> alternate_refresh_action {};
    bool (*secondary_showing)(const PageSlot& slot) = nullptr;
    // The canvases the navigation record may keep, the stack that shows
    // them, and how the page shows a saved one.
    std::span<const std::string_view> canvases {};
    AdwViewStack* (*canvas_stack)(const PageSlot& slot) = nullptr;
    void (*restore_canvas)(PageSlot& slot, std::string_view name) = nullptr;
    // When the application's shutdown stops the controller. Null: nothing
    // to stop.
    ui_glue::ShutdownStep shutdown_step = ui_glue::ShutdownStep::Resident;
    void (*shutdown)(PageSlot& slot) = nullptr;
    // A page is built the first time something needs it (navigation,
    // restore, a lookup of its slot), so the first frame pays only for what
    // it shows. A page whose controller works, or whose actions serve,
    // while another page shows is built with the window instead.
    bool built_with_window = false;
    // For a page built on first need: installs, once the window exists,
    // the window actions it serves to the other pages before it is built.
    // Null for none.
    void (*serve_unbuilt)(WindowContext& context) = nullptr;
};

} // namespace quendry::window
