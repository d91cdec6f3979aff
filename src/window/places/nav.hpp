// Moving between the canvases and the place detail page: the find command,
// opening a place, and closing a detail whose list has been replaced.
#pragma once

#include "window/places/view.hpp"

#include <cstdint>
#include <memory>

namespace quendry::window::places {

// "win.places-find": back to the list and into the search entry; a second
// press selects the entry's text.
void on_find_action(const PlacesPage& page);

// Opens the place of an activated list row; other rows do nothing.
void on_row_activated(const PlacesPage& page, GtkListBoxRow* row);

// Called on every pump tick with the ranked generation.
void close_stale_detail(const PlacesPage& page, std::uint64_t generation);

// The find action follows the page's "map" and "unmap"; the row list and
// the find action get their handlers, which hold the page weakly.
void connect_navigation(const std::shared_ptr<const PlacesPage>& page);

} // namespace quendry::window::places
