/*
 * Serialises JSON into one string, either compact or indented by two spaces. append_string quotes
 * and escapes text and replaces bad UTF-8. Writer keeps a stack of open containers, each
 * remembering whether it holds anything yet, so that before_item and key can place commas and line
 * breaks. after_key_ lets the value that follows a key go out right after the colon. Callers pair
 * each begin with its end and call key before each value inside an object.
 */
#include "core/json/writer.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace quendry::core::json {

namespace {

constexpr char HEX[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::string_view s)
{
    // The lead byte fixes the length and the smallest code point that length may carry. Bytes 0x80
    // to 0xc1 and 0xf5 to 0xff never start a sequence and give 0. Callers pass a non-empty view.
    auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len = 0;
    char32_t min = 0;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        len = 2;
        min = 0x80;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        len = 3;
        min = 0x800;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    // 0x7f >> len keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for lengths 2, 3 and
    // 4. For example, "\xc3\xa9" gives 0x03, then (0x03 << 6) | 0x29 = 0xe9, which is at least
    // 0x80, so the length is 2.
    char32_t cp = b0 & (0x7f >> len);
    for (std::size_t i = 1; i < len; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    // Overlong forms, code points past U+10FFFF and UTF-16 surrogates are refused; "\xed\xa0\x80"
    // decodes to 0xd800 and gives 0.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return len;
}

} // namespace

void append_string(std::string& out, std::string_view text)
{
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // Copy runs of characters that need nothing in one go.
        std::size_t run = i;
        while (run < text.size()) {
            auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
            ++run;
        }
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size()) break;
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            auto len = utf8_sequence(text.substr(i));
            // Only one byte is replaced per step. The continuation bytes that follow then fail on
            // their own, so the three bytes of "\xed\xa0\x80" become three U+FFFD.
            if (len == 0) {
                out.append("\xef\xbf\xbd");
                ++i;
            } else {
                out.append(text.data() + i, len);
                i += len;
            }
            continue;
        }
        out.push_back('\\');
        switch (c) {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case '\b':
            out.push_back('b');
            break;
        case '\f':
            out.push_back('f');
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\r':
            out.push_back('r');
            break;
        case '\t':
            out.push_back('t');
            break;
        default:
            out.append("u00");
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0xf]);
            break;
        }
        ++i;
    }
    out.push_back('"');
}

void Writer::newline(std::size_t depth)
{
    out_.push_back('\n');
    out_.append(2 * depth, ' ');
}

// A value right after a key already had its comma and line break placed by key(), and a top-level
// value has nothing before it. Otherwise every item but the first in its container is preceded by
// a comma.
void Writer::before_item()
{
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    auto& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    level.empty = false;
    // The depth is levels_.size(), so the items of the outermost container are indented by two
    // spaces.
    if (layout_ == Layout::Indented) newline(levels_.size());
}

void Writer::key(std::string_view name)
{
    auto& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    level.empty = false;
    if (layout_ == Layout::Indented) newline(levels_.size());
    append_string(out_, name);
    out_.append(layout_ == Layout::Indented ? ": " : ":");
    after_key_ = true;
}

void Writer::begin_object()
{
    before_item();
    out_.push_back('{');
    levels_.push_back({true, true});
}

void Writer::begin_array()
{
    before_item();
    out_.push_back('[');
    levels_.push_back({false, true});
}

// The level is popped first, so the closing bracket lines up with its opener. An empty container
// gets no line break and comes out as {} or []. For example, begin_object, key("a"), integer(1),
// end_object in the indented layout give {\n  "a": 1\n}.
void Writer::close(char bracket)
{
    bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty && layout_ == Layout::Indented) newline(levels_.size());
    out_.push_back(bracket);
}

void Writer::end_object()
{
    close('}');
}

void Writer::end_array()
{
    close(']');
}

void Writer::null()
{
    before_item();
    out_.append("null");
}

void Writer::boolean(bool value)
{
    before_item();
    out_.append(value ? "true" : "false");
}

void Writer::integer(std::int64_t value)
{
    before_item();
    // 24 bytes hold any 64-bit integer, which needs at most 20 characters with its sign.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out_.append(buf, end);
}

void Writer::unsigned_integer(std::uint64_t value)
{
    before_item();
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    out_.append(buf, end);
}

void Writer::number(double value)
{
    // null() calls before_item itself, so this returns before the call below would place a second
    // comma.
    if (!std::isfinite(value)) {
        null();
        return;
    }
    before_item();
    char buf[32];
    // to_chars gives the shortest text that reads back as the same double. 100.0 comes out as
    // "100" and gets ".0" appended, while 1e+20 already contains an e and is kept as it is.
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out_.append(text);
    // Keep a float a float when it is read back.
    if (text.find_first_of(".e") == std::string_view::npos) out_.append(".0");
}

void Writer::string(std::string_view text)
{
    before_item();
    append_string(out_, text);
}

void Writer::value(const nlohmann::json& value)
{
    using Type = nlohmann::json::value_t;
    // Discarded values are written as null, and binary values as an array of their byte values.
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        null();
        break;
    case Type::boolean:
        boolean(value.get<bool>());
        break;
    case Type::number_integer:
        integer(value.get<std::int64_t>());
        break;
    case Type::number_unsigned:
        unsigned_integer(value.get<std::uint64_t>());
        break;
    case Type::number_float:
        number(value.get<double>());
        break;
    case Type::string:
        string(value.get_ref<const std::string&>());
        break;
    case Type::array:
        begin_array();
        for (const auto& element : value)
            this->value(element);
        end_array();
        break;
    case Type::object:
        begin_object();
        for (const auto& [name, member] : value.items()) {
            key(name);
            this->value(member);
        }
        end_object();
        break;
    case Type::binary:
        begin_array();
        for (auto byte : value.get_binary())
            unsigned_integer(byte);
        end_array();
        break;
    }
}

} // namespace quendry::core::json
