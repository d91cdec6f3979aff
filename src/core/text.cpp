#include "core/text.hpp"

#include "core/gobj.hpp"

#include <glib.h>

namespace quendry::core {

std::string capitalize_first(std::string_view text)
{
    if (text.empty()) return {};
    const char* start = text.data();
    const char* end = start + text.size();
    if (!g_utf8_validate(start, static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    const char* next = g_utf8_find_next_char(start, end);
    auto first_len = next ? next - start : static_cast<std::ptrdiff_t>(text.size());
    gobj::GStr upper(g_utf8_strup(start, first_len));
    return upper.str() + std::string(text.substr(static_cast<std::size_t>(first_len)));
}

} // namespace quendry::core
