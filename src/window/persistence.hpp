// Saving navigation.json when the page changes, the window goes away or
// the application quits. Saved sub-views are restored as their pages are
// built (window/mod).
#pragma once

#include "window/mod.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace quendry::window {

struct PersistenceContext {
    core::gobj::Ref<GtkStack> top_stack;
    std::shared_ptr<restore::NavRecord> saved_record;
    CurrentDestination current;
    // Grows as pages are built; a page never built keeps its saved canvas.
    std::shared_ptr<const CanvasStacks> canvas_stacks;
    storage::OptPath state_dir;
};

void wire_navigation_persistence(
    AdwApplication* application, AdwApplicationWindow* window, const WindowHandles& handles);

} // namespace quendry::window

namespace quendry::window::restore {

// Writes only while the shell is showing and only when the record changed.
void save_navigation(const PersistenceContext& context);

} // namespace quendry::window::restore
