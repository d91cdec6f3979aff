// The Understory page: a navigation view whose root holds the two tabs,
// "Understory" (the animal, readings, place, findings and days) and
// "Memory" (the memory search, the story and the memories), under one view
// switcher with a Refresh button. Built once; the controller wires it.
#pragma once

#include "core/gobj.hpp"
#include "window/understory/findings.hpp"
#include "window/understory/memory/widgets.hpp"
#include "window/understory/view.hpp"

#include <adwaita.h>

#include <string_view>

namespace quendry::window::understory {

inline constexpr std::string_view MEMORY_FIND = "win.memory-find";

struct UnderstoryPage {
    Ref<AdwNavigationPage> page;
    Ref<AdwNavigationView> navigation;
    Ref<GSimpleAction> refresh_action;
    Ref<GSimpleAction> find_action;
    Ref<AdwViewStack> stack;
    TwinWidgets twin;
    FindingsSection findings;
    // The memory tab's notice banner and search area, and the saved-memory
    // page pushed onto `navigation`.
    memory::MemoryWidgets memory;
};

UnderstoryPage build_page();

} // namespace quendry::window::understory
