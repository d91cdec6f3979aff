// The root widget of each destination's page and the current destination.
#pragma once

#include "core/gobj.hpp"

#include <adwaita.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace quendry::window {

struct PageSlot {
    std::string_view id;
    core::gobj::Ref<AdwNavigationPage> page;
};

// Ten slots in build order: today, twin, data, sources, settings, money,
// calendar, people, map, chat.
struct PageRegistry {
    std::array<PageSlot, 10> slots {{
        {"today", {}},
        {"twin", {}},
        {"data", {}},
        {"sources", {}},
        {"settings", {}},
        {"money", {}},
        {"calendar", {}},
        {"people", {}},
        {"map", {}},
        {"chat", {}},
    }};
};

AdwNavigationPage* page_for_destination(const PageRegistry& registry, std::string_view id);

// The id of the destination shown last; empty until the first navigation.
using CurrentDestination = std::shared_ptr<std::string>;

} // namespace quendry::window
