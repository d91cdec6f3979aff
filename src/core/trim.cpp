#include "core/trim.hpp"

#include <glib.h>

namespace quendry::core {

namespace {

// The length of the white-space character that starts at `at`, or 0.
std::size_t white_space_at(std::string_view text, std::size_t at)
{
    const auto left = static_cast<gssize>(text.size() - at);
    const gunichar c = g_utf8_get_char_validated(text.data() + at, left);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !is_unicode_white_space(c)) return 0;
    return static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[at])]);
}

} // namespace

bool is_unicode_white_space(unsigned int c)
{
    // g_unichar_isspace leaves out NEL, which White_Space includes.
    return c == 0x85 || g_unichar_isspace(c);
}

std::string_view trim_unicode(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t len = white_space_at(text, begin);
        if (len == 0) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // The last character starts at the nearest byte that is not a
        // continuation byte; at most four bytes back.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const std::size_t len = white_space_at(text.substr(0, end), start);
        if (len == 0 || start + len != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace quendry::core
