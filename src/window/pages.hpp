// What the window keeps of each destination's page, and the current
// destination.
#pragma once

#include "core/gobj.hpp"

#include <adwaita.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quendry::window {

struct PageSlot {
    std::string_view id;
    // Empty until the page is built: most pages are built the first time
    // something needs them rather than with the window.
    core::gobj::Ref<AdwNavigationPage> page;
    // The page's own widgets and controller, as its build and init left
    // them; read back with page_state<T>().
    std::shared_ptr<void> state;
    // Whether the page's controller has been started.
    bool started = false;
};

template <typename T> T* page_state(const PageSlot& slot)
{
    return static_cast<T*>(slot.state.get());
}

// One slot per row of the page table, in its order.
struct PageRegistry {
    std::array<PageSlot, 10> slots;
    // Builds the page of a destination that has none yet (and starts its
    // controller once the window can); set by the window that owns the
    // registry. Unset, every page is expected to be built already.
    std::function<void(std::string_view id)> realize;
};

// The slot of a destination, its page built first when it had none; none
// for an id outside the registry.
PageSlot* slot_for_destination(PageRegistry& registry, std::string_view id);
AdwNavigationPage* page_for_destination(const PageRegistry& registry, std::string_view id);

// The slot only when its page is built already; never builds one. For
// whatever must leave pages nobody opened alone (shutdown, saving).
PageSlot* built_slot(PageRegistry& registry, std::string_view id);
const PageSlot* built_slot(const PageRegistry& registry, std::string_view id);

// The id of the destination shown last; empty until the first navigation.
using CurrentDestination = std::shared_ptr<std::string>;

} // namespace quendry::window
