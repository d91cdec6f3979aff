/*
 * Finds a destination's slot in the registry by id. slot_for_destination and page_for_destination
 * call the registry's realize callback when the page is missing. built_slot returns a slot only
 * when its page already exists. find_slot is one linear scan that serves both the const and
 * non-const registries.
 */
#include "window/pages.hpp"

namespace quendry::window {

namespace {

template <typename Registry> auto* find_slot(Registry& registry, std::string_view id)
{
    for (auto& slot : registry.slots) {
        if (slot.id == id) return &slot;
    }
    // A typed null lets both returns deduce one pointer type, const or not to match the registry.
    return static_cast<decltype(&registry.slots[0])>(nullptr);
}

} // namespace

PageSlot* slot_for_destination(PageRegistry& registry, std::string_view id)
{
    auto* slot = find_slot(registry, id);
    // The slot is returned whether or not realize filled its page, so callers still check
    // slot->page.
    if (slot && !slot->page && registry.realize) registry.realize(id);
    return slot;
}

AdwNavigationPage* page_for_destination(const PageRegistry& registry, std::string_view id)
{
    const auto* slot = find_slot(registry, id);
    if (!slot) return nullptr;
    if (!slot->page && registry.realize) registry.realize(id);
    // Null when realize is unset or left the page empty.
    return slot->page.get();
}

PageSlot* built_slot(PageRegistry& registry, std::string_view id)
{
    auto* slot = find_slot(registry, id);
    return slot && slot->page ? slot : nullptr;
}

const PageSlot* built_slot(const PageRegistry& registry, std::string_view id)
{
    const auto* slot = find_slot(registry, id);
    return slot && slot->page ? slot : nullptr;
}

} // namespace quendry::window
