// Restoring the saved sub-views at build and saving navigation.json when
// the page changes, the window goes away or the application quits.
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
    // The canvas stacks of the pages that have them, by destination id.
    std::vector<std::pair<std::string_view, core::gobj::Ref<AdwViewStack>>> canvas_stacks;
    storage::OptPath state_dir;
};

void wire_navigation_persistence(
    AdwApplication* application, AdwApplicationWindow* window, const WindowHandles& handles);

} // namespace quendry::window

namespace quendry::window::restore {

// Writes only while the shell is showing and only when the record changed.
void save_navigation(const PersistenceContext& context);

} // namespace quendry::window::restore
