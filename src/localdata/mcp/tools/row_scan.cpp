#include "localdata/mcp/tools/row_scan.hpp"

#include "localdata/mcp/tools/datasets.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace quendry::localdata::mcp {

namespace {

constexpr int MAX_DEPTH = 500;

struct ArrayRows {
    std::vector<ScannedRow> rows;
};

class Scanner {
public:
    explicit Scanner(std::string_view text)
        : p_(text.data())
        , end_(text.data() + text.size())
        , reserve_budget_(text.size() / 48 + 16)
    {
    }

    std::optional<ScannedRows> document()
    {
        skip_ws();
        if (p_ == end_ || *p_ != '{') return std::nullopt;
        ++p_;
        // Later duplicates replace earlier ones, as in the full parser.
        std::map<std::string, std::optional<ArrayRows>, std::less<>> members;
        skip_ws();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
        } else {
            while (true) {
                skip_ws();
                RawText key;
                if (!string(key) || key.escaped) return std::nullopt;
                skip_ws();
                if (p_ == end_ || *p_ != ':') return std::nullopt;
                ++p_;
                skip_ws();
                if (p_ < end_ && *p_ == '[') {
                    ArrayRows rows;
                    if (!rows_array(rows)) return std::nullopt;
                    members.insert_or_assign(std::string(key.raw), std::move(rows));
                } else {
                    if (!value(1)) return std::nullopt;
                    members.insert_or_assign(std::string(key.raw), std::nullopt);
                }
                skip_ws();
                if (p_ == end_) return std::nullopt;
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ != '}') return std::nullopt;
                ++p_;
                break;
            }
        }
        skip_ws();
        if (p_ != end_) return std::nullopt;

        // The same choice as dataset_rows: arrays of objects (or empty ones)
        // first, then the longest, then the first key.
        ArrayRows* best = nullptr;
        const std::string* best_key = nullptr;
        bool best_preferred = false;
        for (auto& [key, rows] : members) {
            if (!rows) continue;
            bool preferred = rows->rows.empty() || rows->rows.front().is_object;
            if (!best || (preferred && !best_preferred)
                || (preferred == best_preferred && rows->rows.size() > best->rows.size())) {
                best = &*rows;
                best_key = &key;
                best_preferred = preferred;
            }
        }
        ScannedRows out;
        if (best) {
            out.found = true;
            out.key = *best_key;
            out.rows = std::move(best->rows);
        }
        return out;
    }

private:
    void skip_ws()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    static bool cont(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) { return c >= lo && c <= hi; }

    // One UTF-8 sequence beginning with a byte of 0x80 or more.
    bool utf8()
    {
        auto at
            = [&](std::ptrdiff_t i) -> unsigned char { return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0; };
        unsigned char c = at(0);
        if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(at(1))) return false;
            p_ += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(at(1), lo, hi) || !cont(at(2))) return false;
            p_ += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(at(1), lo, hi) || !cont(at(2)) || !cont(at(3))) return false;
            p_ += 4;
        } else {
            return false;
        }
        return true;
    }

    static bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool string(RawText& out)
    {
        if (p_ == end_ || *p_ != '"') return false;
        ++p_;
        const char* start = p_;
        out.escaped = false;
        while (true) {
            // Eight plain bytes at a time: none a quote, a backslash, a
            // control character or part of a multi-byte character.
            while (end_ - p_ >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p_, 8);
                constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
                auto zero_in = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
                std::uint64_t special = zero_in(w ^ (ones * '"')) | zero_in(w ^ (ones * '\\'))
                    | ((w - ones * 0x20) & ~w & highs) | (w & highs);
                if (special) break;
                p_ += 8;
            }
            while (p_ < end_) {
                auto c = static_cast<unsigned char>(*p_);
                if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
                ++p_;
            }
            if (p_ == end_) return false;
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8()) return false;
                continue;
            }
            // A backslash.
            out.escaped = true;
            if (++p_ == end_) return false;
            switch (*p_) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++p_;
                break;
            case 'u': {
                if (end_ - p_ < 5 || !hex(p_[1]) || !hex(p_[2]) || !hex(p_[3]) || !hex(p_[4])) return false;
                // Surrogate pairs are the full parser's to judge.
                char first = static_cast<char>(p_[1] | 0x20);
                char second = static_cast<char>(p_[2] | 0x20);
                if (first == 'd' && (second >= '8' && second <= 'f')) return false;
                p_ += 5;
                break;
            }
            default:
                return false;
            }
        }
        out.raw = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
    }

    bool digits()
    {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ > start;
    }

    bool number()
    {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (!digits()) return false;
        }
        // Exponents may overflow, which the full parser refuses.
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) return false;
        return p_ - start <= 300;
    }

    bool literal(std::string_view word)
    {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool value(int depth)
    {
        if (p_ == end_ || depth > MAX_DEPTH) return false;
        switch (*p_) {
        case '"': {
            RawText ignored;
            return string(ignored);
        }
        case '{':
            return container(depth, '}', true);
        case '[':
            return container(depth, ']', false);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) && number();
        }
    }

    bool container(int depth, char close, bool object)
    {
        ++p_;
        skip_ws();
        if (p_ < end_ && *p_ == close) {
            ++p_;
            return true;
        }
        while (true) {
            skip_ws();
            if (object) {
                RawText key;
                if (!string(key)) return false;
                skip_ws();
                if (p_ == end_ || *p_ != ':') return false;
                ++p_;
                skip_ws();
            }
            if (!value(depth + 1)) return false;
            skip_ws();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != close) return false;
            ++p_;
            return true;
        }
    }

    int time_key_index(std::string_view key) const
    {
        for (std::size_t i = 0; i < DATASET_TIME_KEYS.size(); ++i) {
            if (DATASET_TIME_KEYS[i] == key) return static_cast<int>(i);
        }
        return -1;
    }

    // A row object: its members at the first level are looked at, the rest skipped.
    bool row_object(ScannedRow& row)
    {
        ++p_;
        skip_ws();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        // The last value of each time key; a later non-string clears it.
        RawText times[DATASET_TIME_KEYS.size()];
        unsigned present = 0;
        auto finish = [&] {
            for (std::size_t i = 0; i < DATASET_TIME_KEYS.size(); ++i) {
                // An escaped text is never empty once decoded either.
                if ((present & (1u << i)) && !times[i].raw.empty()) {
                    row.timestamp = times[i];
                    row.has_timestamp = true;
                    break;
                }
            }
            return true;
        };
        while (true) {
            skip_ws();
            RawText key;
            if (!string(key) || key.escaped) return false;
            skip_ws();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skip_ws();
            bool is_content = key.raw == "content";
            int time_index = is_content ? -1 : time_key_index(key.raw);
            if (p_ < end_ && *p_ == '"' && (is_content || time_index >= 0)) {
                RawText text;
                if (!string(text)) return false;
                if (is_content) {
                    row.content = text;
                    row.has_content = true;
                } else {
                    times[time_index] = text;
                    present |= 1u << time_index;
                }
            } else {
                if (!value(3)) return false;
                if (is_content)
                    row.has_content = false;
                else if (time_index >= 0)
                    present &= ~(1u << time_index);
            }
            skip_ws();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return finish();
        }
    }

    bool rows_array(ArrayRows& out)
    {
        // Room for as many rows as could follow, so they are not copied as
        // the array grows; pages never touched cost nothing. The room given
        // out over all arrays stays within what the document could hold.
        auto room = std::min(static_cast<std::size_t>(end_ - p_) / 48 + 1, reserve_budget_);
        out.rows.reserve(room);
        reserve_budget_ -= room;
        ++p_;
        skip_ws();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        while (true) {
            skip_ws();
            ScannedRow row;
            const char* start = p_;
            if (p_ < end_ && *p_ == '{') {
                row.is_object = true;
                if (!row_object(row)) return false;
            } else if (!value(2)) {
                return false;
            }
            row.bytes = std::string_view(start, static_cast<std::size_t>(p_ - start));
            out.rows.push_back(std::move(row));
            skip_ws();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return true;
        }
    }

    const char* p_;
    const char* end_;
    std::size_t reserve_budget_;
};

} // namespace

std::string decoded_text(const RawText& text)
{
    if (!text.escaped) return std::string(text.raw);
    std::string quoted;
    quoted.reserve(text.raw.size() + 2);
    quoted += '"';
    quoted += text.raw;
    quoted += '"';
    // The quick pass accepted these bytes as one string, so they parse.
    return nlohmann::json::parse(quoted).get<std::string>();
}

std::optional<ScannedRows> scan_rows(std::string_view document)
{
    return Scanner(document).document();
}

} // namespace quendry::localdata::mcp
