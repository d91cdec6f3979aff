// Fills the "places" and "named" canvases from their view states, and the
// search over the ranked list, which only shows and hides rows built once
// per render.
#pragma once

#include "core/rfc3339.hpp"
#include "page/places/state.hpp"
#include "window/places/view.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quendry::window::places {

void render_ranked(const RankedCanvas& canvas, page::places::RankedState state,
    const std::optional<page::places::RankedSection>& section, core::UtcInstant now);
void render_named_places(const NamedCanvas& canvas, page::places::NamedState state,
    const std::optional<std::vector<page::places::NamedPlace>>& places);

void apply_search_filter(const RankedCanvas& canvas, std::string_view query);

// The search entry's "search-changed", "stop-search" and "activate", and the
// "Clear search" button; the handlers hold the page weakly.
void connect_search(const std::shared_ptr<const PlacesPage>& page);

} // namespace quendry::window::places
