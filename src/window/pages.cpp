#include "window/pages.hpp"

namespace quendry::window {

PageSlot* slot_for_destination(PageRegistry& registry, std::string_view id)
{
    for (auto& slot : registry.slots) {
        if (slot.id == id) return &slot;
    }
    return nullptr;
}

AdwNavigationPage* page_for_destination(const PageRegistry& registry, std::string_view id)
{
    for (const auto& slot : registry.slots) {
        if (slot.id == id) return slot.page.get();
    }
    return nullptr;
}

} // namespace quendry::window
