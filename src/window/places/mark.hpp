// The themed mark of a place and the rows of both place lists.
#pragma once

#include "page/places/records.hpp"

#include <adwaita.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendry::window::places {

// The name itself when the theme has it, else "mark-location-symbolic" when
// the theme has that, else none (also without a display).
std::optional<std::string> mark_icon_name(std::string_view name);
// A decorative image of the resolved icon, or none.
GtkWidget* mark_icon(std::optional<std::string_view> name);

// An activatable row with the mark in front and an arrow at the end.
AdwActionRow* place_row(std::string_view title, std::string_view subtitle, std::string_view icon_name);
// A row with the mark in front, not activatable.
AdwActionRow* icon_row(std::string_view title, std::string_view subtitle, std::string_view icon_name);
// One icon row per named place.
void place_list_row(GtkListBox* list, std::span<const page::places::NamedPlace> places);

} // namespace quendry::window::places
