#include "page/metric/labels.hpp"

#include "core/gobj.hpp"
#include "page/sources/catalog.hpp"

#include <glib.h>

namespace quendry::page::metric {

std::string capitalize_first(std::string_view text)
{
    if (text.empty()) return {};
    const char* start = text.data();
    const char* end = start + text.size();
    if (!g_utf8_validate(start, static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    const char* next = g_utf8_find_next_char(start, end);
    auto first_len = next ? next - start : static_cast<std::ptrdiff_t>(text.size());
    core::gobj::GStr upper(g_utf8_strup(start, first_len));
    return upper.str() + std::string(text.substr(static_cast<std::size_t>(first_len)));
}

std::string provider_label(std::string_view source_key)
{
    return sources::provider_label(source_key);
}

} // namespace quendry::page::metric
