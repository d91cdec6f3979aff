#pragma once

#include <string>
#include <string_view>

namespace quendry::core {

// The text without ASCII white space at either end.
constexpr std::string_view trim_white_space(std::string_view text)
{
    constexpr std::string_view space = " \t\n\r\f\v";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The first character upper-cased by the Unicode rules, so one character
// may become several ("ß" gives "SS"); the rest unchanged, an empty text
// stays empty.
std::string capitalize_first(std::string_view text);

} // namespace quendry::core
