// The shortcuts window as GtkBuilder interface text, generated from the
// action tables and the destination registry.
#pragma once

#include <string>
#include <string_view>

namespace quendry::app {

// "&", "<" and ">" in that order, so an entity is never escaped twice.
std::string escape_markup(std::string_view text);

std::string shortcut_entry_xml(std::string_view title, std::string_view accelerator);

// The whole interface text; its window object has the id "shortcuts".
std::string shortcuts_interface_text();

} // namespace quendry::app
