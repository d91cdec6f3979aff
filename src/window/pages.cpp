#include "window/pages.hpp"

namespace quendry::window {

AdwNavigationPage* page_for_destination(const PageRegistry& registry, std::string_view id)
{
    for (const auto& slot : registry.slots) {
        if (slot.id == id) return slot.page.get();
    }
    return nullptr;
}

} // namespace quendry::window
