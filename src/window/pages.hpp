// What the window keeps of each destination's page, and the current
// destination.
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
    // The page's own widgets and controller, as its build and init left
    // them; read back with page_state<T>().
    std::shared_ptr<void> state;
};

template <typename T> T* page_state(const PageSlot& slot)
{
    return static_cast<T*>(slot.state.get());
}

// One slot per row of the page table, in its order.
struct PageRegistry {
    std::array<PageSlot, 10> slots;
};

PageSlot* slot_for_destination(PageRegistry& registry, std::string_view id);
AdwNavigationPage* page_for_destination(const PageRegistry& registry, std::string_view id);

// The id of the destination shown last; empty until the first navigation.
using CurrentDestination = std::shared_ptr<std::string>;

} // namespace quendry::window
