// The Understory page's rows: every title and subtitle, from the server or
// the page, is plain text (the kit's row builders keep markup off).
#pragma once

#include "page/understory/twin_view.hpp"

#include <adwaita.h>

#include <optional>
#include <span>
#include <string_view>

namespace quendry::window::understory {

// A subtitle is set only when one is given.
AdwActionRow* action_row(std::string_view title, const std::optional<std::string>& subtitle = std::nullopt);
AdwActionRow* action_row(const page::understory::RowText& row);
// The expander that holds the earlier memories.
AdwExpanderRow* previously_row(std::string_view subtitle);
// An expander titled and subtitled as given, markup off.
AdwExpanderRow* expander_row(std::string_view title, const std::optional<std::string>& subtitle);
// Removes every row, then appends one per entry.
void fill_list(GtkListBox* list, std::span<const page::understory::RowText> rows);

} // namespace quendry::window::understory
