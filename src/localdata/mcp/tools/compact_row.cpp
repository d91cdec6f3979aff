#include "localdata/mcp/tools/compact_row.hpp"

#include "localdata/mcp/tools/datasets.hpp"

#include <algorithm>

namespace quendry::localdata::mcp {

namespace {

// Deeper rows are rare; the full parser writes them.
constexpr std::size_t MAX_DEPTH = 32;
// Any whole number this long is an integer to the parser too.
constexpr std::size_t MAX_DIGITS = 18;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int hex4(const char* p, const char* end)
{
    if (end - p < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        int d = hex_digit(p[i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

void append_utf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool cont(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF)
{
    return c >= lo && c <= hi;
}

// The length of the well-formed UTF-8 sequence at p, or 0.
std::size_t utf8_length(const char* p, const char* end)
{
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    auto left = static_cast<std::size_t>(end - p);
    unsigned char c = at(0);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < n || !cont(at(1), lo, hi)) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if (!cont(at(i))) return 0;
    }
    return n;
}

// As the writer escapes a text: the two that must be, the short forms of
// five control characters, \u00xx in lower case for the other controls,
// and everything else (non-ASCII included) as it is.
void append_escaped(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
}

// The bytes a text stands for; `raw` passed scan_string, so every escape
// in it is whole.
void decode(std::string_view raw, std::string& out)
{
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        char e = raw[++i];
        switch (e) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            auto end = raw.data() + raw.size();
            auto code = static_cast<std::uint32_t>(hex4(raw.data() + i + 1, end));
            i += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                auto low = static_cast<std::uint32_t>(hex4(raw.data() + i + 3, end));
                i += 6;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, code);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            out += e;
        }
    }
}

} // namespace

void CompactWriter::append(std::string& out, std::string_view row)
{
    if (!append_direct(out, row)) out += compact(Json::parse(row));
}

bool CompactWriter::append_direct(std::string& out, std::string_view row)
{
    auto size = out.size();
    p_ = row.data();
    end_ = row.data() + row.size();
    skip_ws();
    bool ok = value(out, 0);
    skip_ws();
    if (ok && p_ == end_) return true;
    out.resize(size);
    return false;
}

void CompactWriter::skip_ws()
{
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
        ++p_;
}

bool CompactWriter::value(std::string& out, std::size_t depth)
{
    if (p_ == end_) return false;
    switch (*p_) {
    case '{':
        return depth < MAX_DEPTH && object(out, depth);
    case '[':
        return depth < MAX_DEPTH && array(out, depth);
    case '"':
        return string(out);
    case 't':
        return word(out, "true");
    case 'f':
        return word(out, "false");
    case 'n':
        return word(out, "null");
    default:
        return number(out);
    }
}

bool CompactWriter::word(std::string& out, std::string_view w)
{
    if (std::string_view(p_, static_cast<std::size_t>(end_ - p_)).substr(0, w.size()) != w) return false;
    p_ += w.size();
    out += w;
    return true;
}

// Whole numbers the parser keeps as integers come back as their digits,
// "-0" as 0; fractions and exponents come back in the writer's own
// spelling of a double, which is the full parser's to make.
bool CompactWriter::number(std::string& out)
{
    const char* start = p_;
    bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    const char* first = p_;
    while (p_ != end_ && is_digit(*p_))
        ++p_;
    auto digits = static_cast<std::size_t>(p_ - first);
    if (digits == 0 || digits > MAX_DIGITS || (*first == '0' && digits > 1)) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    if (negative && digits == 1 && *first == '0') {
        out += '0';
    } else {
        out.append(start, p_);
    }
    return true;
}

// Past one text value, which must be whole and well-formed; `raw` is what
// stands between its quotes.
bool CompactWriter::scan_string(std::string_view& raw, bool& escaped)
{
    ++p_;
    const char* start = p_;
    escaped = false;
    while (true) {
        if (p_ == end_) return false;
        auto c = static_cast<unsigned char>(*p_);
        if (c == '"') break;
        if (c < 0x20) return false;
        if (c == '\\') {
            escaped = true;
            if (end_ - p_ < 2) return false;
            if (p_[1] == 'u') {
                int code = hex4(p_ + 2, end_);
                if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    int low = end_ - p_ >= 8 && p_[6] == '\\' && p_[7] == 'u' ? hex4(p_ + 8, end_) : -1;
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    p_ += 12;
                } else {
                    p_ += 6;
                }
            } else {
                if (std::string_view("\"\\/bfnrt").find(p_[1]) == std::string_view::npos) return false;
                p_ += 2;
            }
            continue;
        }
        if (c < 0x80) {
            ++p_;
            continue;
        }
        auto n = utf8_length(p_, end_);
        if (n == 0) return false;
        p_ += n;
    }
    raw = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
}

// A text without escapes is written as it stands: its bytes are already
// what the writer would give. One with escapes is decoded and escaped again.
bool CompactWriter::string(std::string& out)
{
    std::string_view raw;
    bool escaped = false;
    if (!scan_string(raw, escaped)) return false;
    out += '"';
    if (escaped) {
        decoded_.clear();
        decode(raw, decoded_);
        append_escaped(out, decoded_);
    } else {
        out += raw;
    }
    out += '"';
    return true;
}

bool CompactWriter::array(std::string& out, std::size_t depth)
{
    ++p_;
    out += '[';
    skip_ws();
    if (p_ != end_ && *p_ == ']') {
        ++p_;
        out += ']';
        return true;
    }
    while (true) {
        skip_ws();
        if (!value(out, depth + 1)) return false;
        skip_ws();
        if (p_ == end_) return false;
        if (*p_ == ']') {
            ++p_;
            out += ']';
            return true;
        }
        if (*p_ != ',') return false;
        ++p_;
        out += ',';
    }
}

// Members come out in ascending byte order of their decoded keys, and of a
// key given twice only the last value stays, as the parser's map keeps it.
// Each level of nesting has its own buffers, reused from row to row; they
// are reached by index, since a deeper object may grow the list.
bool CompactWriter::object(std::string& out, std::size_t depth)
{
    ++p_;
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    levels_[depth].keys.clear();
    levels_[depth].values.clear();
    levels_[depth].members.clear();
    skip_ws();
    if (p_ != end_ && *p_ == '}') {
        ++p_;
        out += "{}";
        return true;
    }
    auto mark = out.size();
    while (true) {
        skip_ws();
        if (p_ == end_ || *p_ != '"') return false;
        std::string_view raw;
        bool escaped = false;
        if (!scan_string(raw, escaped)) return false;
        Member member;
        {
            auto& keys = levels_[depth].keys;
            member.key_at = keys.size();
            if (escaped) {
                decode(raw, keys);
            } else {
                keys += raw;
            }
            member.key_size = keys.size() - member.key_at;
        }
        skip_ws();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skip_ws();
        // The value is written after what out holds, then moved aside.
        if (!value(out, depth + 1)) return false;
        auto& level = levels_[depth];
        member.value_at = level.values.size();
        member.value_size = out.size() - mark;
        level.values.append(out, mark, member.value_size);
        out.resize(mark);
        member.order = level.members.size();
        level.members.push_back(member);
        skip_ws();
        if (p_ == end_) return false;
        if (*p_ == '}') {
            ++p_;
            break;
        }
        if (*p_ != ',') return false;
        ++p_;
    }
    auto& level = levels_[depth];
    auto key_of = [&](const Member& m) { return std::string_view(level.keys).substr(m.key_at, m.key_size); };
    std::ranges::sort(level.members, [&](const Member& a, const Member& b) {
        auto ka = key_of(a), kb = key_of(b);
        return ka != kb ? ka < kb : a.order < b.order;
    });
    out += '{';
    bool first = true;
    for (std::size_t i = 0; i < level.members.size(); ++i) {
        auto& m = level.members[i];
        // Of equal keys the last given wins.
        if (i + 1 < level.members.size() && key_of(level.members[i + 1]) == key_of(m)) continue;
        if (!first) out += ',';
        first = false;
        out += '"';
        append_escaped(out, key_of(m));
        out += "\":";
        out.append(level.values, m.value_at, m.value_size);
    }
    out += '}';
    return true;
}

} // namespace quendry::localdata::mcp
