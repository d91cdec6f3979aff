// The %XX form shared by path segments and form-encoded query pairs.
#pragma once

#include <string>

namespace quendry::api {

constexpr bool is_ascii_alnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline void append_percent_escaped(std::string& out, unsigned char c)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 0xF];
}

} // namespace quendry::api
