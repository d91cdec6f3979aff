#include "localdata/mcp/compact_json.hpp"

#include "localdata/mcp/tools/row_scan.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace quendry::localdata::mcp {

namespace {

// True when any of the eight bytes is a quote, a backslash, a control
// character or part of a multi-byte character.
bool has_special(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    auto zero_in = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return (zero_in(w ^ (ones * '"')) | zero_in(w ^ (ones * '\\')) | ((w - ones * 0x20) & ~w & highs) | (w & highs))
        != 0;
}

void append_control(std::string& out, unsigned char c)
{
    static constexpr char HEX[] = "0123456789abcdef";
    switch (c) {
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default: {
        char esc[6] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
        out.append(esc, sizeof esc);
    }
    }
}

// The length of the well-formed sequence at `p`, 0 when it is not one. The
// shared reader may look up to four bytes ahead, so a sequence near the end
// of the text is read from a copy padded with a byte that breaks it.
std::size_t sequence_at(const char* p, const char* end)
{
    if (end - p >= 4) return utf8_sequence(p);
    char padded[4] = {};
    std::memcpy(padded, p, static_cast<std::size_t>(end - p));
    return utf8_sequence(padded);
}

void append_integer(std::string& out, auto number)
{
    char digits[24];
    auto [last, ec] = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, last);
}

} // namespace

bool append_escaped_text(std::string& out, std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    const char* run = p;
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (has_special(w)) break;
            p += 8;
        }
        if (p == end) break;
        auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            auto n = sequence_at(p, end);
            if (n == 0) return false;
            p += n;
            continue;
        }
        out.append(run, p);
        if (c == '"' || c == '\\') {
            char esc[2] = {'\\', static_cast<char>(c)};
            out.append(esc, 2);
        } else {
            append_control(out, c);
        }
        run = ++p;
    }
    out.append(run, end);
    return true;
}

bool append_compact(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        return true;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return true;
    case Json::value_t::number_integer:
        append_integer(out, value.get<std::int64_t>());
        return true;
    case Json::value_t::number_unsigned:
        append_integer(out, value.get<std::uint64_t>());
        return true;
    case Json::value_t::string: {
        out += '"';
        if (!append_escaped_text(out, value.get_ref<const std::string&>())) return false;
        out += '"';
        return true;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ',';
            first = false;
            if (!append_compact(out, item)) return false;
        }
        out += ']';
        return true;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ',';
            first = false;
            out += '"';
            if (!append_escaped_text(out, key)) return false;
            out += "\":";
            if (!append_compact(out, item)) return false;
        }
        out += '}';
        return true;
    }
    default:
        // Fractions keep the library's own shortest form; binary values
        // and the parser's "discarded" never reach a reply, but would read
        // as the library writes them.
        try {
            out += value.dump(-1, ' ', false, Json::error_handler_t::strict);
        } catch (const Json::exception&) {
            return false;
        }
        return true;
    }
}

std::size_t compact_size_hint(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string: {
        auto size = value.get_ref<const std::string&>().size();
        return size + size / 4 + 2;
    }
    case Json::value_t::array: {
        std::size_t sum = 2;
        for (const auto& item : value)
            sum += compact_size_hint(item) + 1;
        return sum;
    }
    case Json::value_t::object: {
        std::size_t sum = 2;
        for (const auto& [key, item] : value.items())
            sum += key.size() + key.size() / 4 + 4 + compact_size_hint(item);
        return sum;
    }
    default:
        return 24;
    }
}

} // namespace quendry::localdata::mcp
