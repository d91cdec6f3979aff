// Dates and server words as the People page writes them. Month names are
// English whatever the desktop's language: they sit inside English
// sentences.
#pragma once

#include <string>
#include <string_view>

namespace quendry::page::people {

// "5 Mar 2024" from a text starting with "2024-03-05" (a date alone, or the
// date of a timestamp); any other text comes back unchanged.
std::string format_iso_date(std::string_view text);

// "Mar 2024" when the whole text is a "%Y-%m-%d" date; otherwise the text.
std::string month_year(std::string_view text);

// "home_city" and "e-mail" become "Home city" and "E mail".
std::string capitalize_first(std::string_view text);

} // namespace quendry::page::people
