#include "localdata/mcp/tools/compact_row.hpp"

#include "localdata/mcp/compact_json.hpp"
#include "localdata/mcp/tools/datasets.hpp"
#include "localdata/mcp/tools/plain_bytes.hpp"
#include "localdata/mcp/tools/row_scan.hpp"

#include <algorithm>
#include <cstring>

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

// What the shared pieces read past p: four hex digits, or one UTF-8
// sequence. A row's last bytes are copied out with zeros after them.
template <typename F> auto within(const char* p, const char* end, std::size_t reads, F read)
{
    if (static_cast<std::size_t>(end - p) >= reads) return read(p);
    char copy[8] = {};
    std::memcpy(copy, p, static_cast<std::size_t>(end - p));
    return read(copy);
}

int hex4(const char* p, const char* end)
{
    return within(p, end, 4, json_hex4);
}

std::size_t utf8_length(const char* p, const char* end)
{
    return within(p, end, 4, utf8_sequence);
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
        p_ = next_special(p_, end_);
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
        append_decoded(raw, decoded_);
        if (!append_escaped_text(out, decoded_)) return false;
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
// Most rows already give their keys that way, without escapes: those are
// written as they are read. Any other object is read again from its start
// and its members put in order.
bool CompactWriter::object(std::string& out, std::size_t depth)
{
    const char* start = p_;
    auto mark = out.size();
    switch (object_in_order(out, depth)) {
    case InOrder::Written:
        return true;
    case InOrder::Malformed:
        return false;
    case InOrder::NotInOrder:
        break;
    }
    p_ = start;
    out.resize(mark);
    return object_sorted(out, depth);
}

CompactWriter::InOrder CompactWriter::object_in_order(std::string& out, std::size_t depth)
{
    ++p_;
    out += '{';
    skip_ws();
    if (p_ != end_ && *p_ == '}') {
        ++p_;
        out += '}';
        return InOrder::Written;
    }
    std::string_view previous;
    bool first = true;
    while (true) {
        skip_ws();
        if (p_ == end_ || *p_ != '"') return InOrder::Malformed;
        std::string_view key;
        bool escaped = false;
        if (!scan_string(key, escaped)) return InOrder::Malformed;
        // The key's bytes stay in the row, so the view outlives the value.
        if (escaped || (!first && key <= previous)) return InOrder::NotInOrder;
        previous = key;
        if (!first) out += ',';
        first = false;
        out += '"';
        out += key;
        out += "\":";
        skip_ws();
        if (p_ == end_ || *p_ != ':') return InOrder::Malformed;
        ++p_;
        skip_ws();
        if (!value(out, depth + 1)) return InOrder::Malformed;
        skip_ws();
        if (p_ == end_) return InOrder::Malformed;
        if (*p_ == '}') {
            ++p_;
            out += '}';
            return InOrder::Written;
        }
        if (*p_ != ',') return InOrder::Malformed;
        ++p_;
    }
}

// Each level of nesting has its own buffers, reused from row to row; they
// are reached by index, since a deeper object may grow the list.
bool CompactWriter::object_sorted(std::string& out, std::size_t depth)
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
        member.key_size = raw.size();
        if (escaped) {
            auto& keys = levels_[depth].keys;
            member.key_at = keys.size();
            append_decoded(raw, keys);
            member.key_size = keys.size() - member.key_at;
        } else {
            member.key_in_row = raw.data();
        }
        skip_ws();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skip_ws();
        // A text without escapes is already in its compact form where it
        // stands; any other value is written after what out holds, then
        // moved aside.
        const char* value_start = p_;
        bool in_row = false;
        if (p_ != end_ && *p_ == '"') {
            if (!scan_string(raw, escaped)) return false;
            in_row = !escaped;
            if (!in_row) p_ = value_start;
        }
        if (in_row) {
            member.value_in_row = value_start;
            member.value_size = static_cast<std::size_t>(p_ - value_start);
        } else {
            if (!value(out, depth + 1)) return false;
            auto& values = levels_[depth].values;
            member.value_at = values.size();
            member.value_size = out.size() - mark;
            values.append(out, mark, member.value_size);
            out.resize(mark);
        }
        auto& members = levels_[depth].members;
        member.order = members.size();
        members.push_back(member);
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
    auto key_of = [&](const Member& m) {
        return m.key_in_row ? std::string_view(m.key_in_row, m.key_size)
                            : std::string_view(level.keys).substr(m.key_at, m.key_size);
    };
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
        if (m.key_in_row) {
            out += key_of(m);
        } else if (!append_escaped_text(out, key_of(m))) {
            return false;
        }
        out += "\":";
        if (m.value_in_row) {
            out.append(m.value_in_row, m.value_size);
        } else {
            out.append(level.values, m.value_at, m.value_size);
        }
    }
    out += '}';
    return true;
}

} // namespace quendry::localdata::mcp
