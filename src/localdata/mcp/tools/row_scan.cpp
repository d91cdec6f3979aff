#include "localdata/mcp/tools/row_scan.hpp"

#include "localdata/mcp/tools/datasets.hpp"
#include "localdata/mcp/tools/plain_bytes.hpp"

#include <glib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

namespace quendry::localdata::mcp {

namespace {

// Zero bytes kept after the data. A zero byte is refused everywhere outside
// a finished value, so every check may read this far ahead without asking
// where the data ends, and a check that fails this close to the end may
// only have run out of data.
constexpr std::size_t PAD = SCAN_READ_AHEAD;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int time_key_index(std::string_view key)
{
    for (std::size_t i = 0; i < DATASET_TIME_KEYS.size(); ++i) {
        if (DATASET_TIME_KEYS[i] == key) return static_cast<int>(i);
    }
    return -1;
}

struct MemberInfo {
    bool is_array = false;
    bool preferred = false; // empty, or its first row is an object
    std::size_t total = 0;
    std::uint64_t offset = 0; // where its '[' stands
};

struct Candidate {
    std::string key;
    MemberInfo info;
    std::unique_ptr<RowSink> sink;
};

// The order of dataset_rows: preferred arrays first, then the longest, then
// the first key in byte order.
bool beats(const MemberInfo& a, std::string_view a_key, const MemberInfo& b, std::string_view b_key)
{
    if (a.preferred != b.preferred) return a.preferred;
    if (a.total != b.total) return a.total > b.total;
    return a_key < b_key;
}

class Pass {
public:
    Pass(ByteSource& source, const MakeSink& make_sink, std::size_t block)
        : source_(source)
        , make_sink_(make_sink)
        , cap_(std::max<std::size_t>(block, 1))
        , buf_(cap_ + PAD, '\0')
        , p_(buf_.data())
        , end_(buf_.data())
    {
    }

    std::expected<std::optional<ChosenRows>, ScanError> run()
    {
        state_ = State::DocStart;
        if (auto done = drive(); !done) return std::unexpected(done.error());

        const std::string* win_key = nullptr;
        const MemberInfo* win = nullptr;
        for (auto& [key, info] : members_) {
            if (info.is_array && (!win || beats(info, key, *win, *win_key))) {
                win_key = &key;
                win = &info;
            }
        }
        if (!win) return std::nullopt;
        if (best_ && best_->key == *win_key && best_->info.offset == win->offset) {
            return ChosenRows {std::move(best_->key), best_->info.total, std::move(best_->sink)};
        }

        // A later member with the same key replaced the array kept so far;
        // the winner is one the pass went by, so it alone is read again.
        if (!source_.seek(win->offset)) return std::unexpected(ScanError {ScanErrorKind::ReadFailed, errno});
        base_ = win->offset;
        eof_ = false;
        p_ = end_ = buf_.data();
        std::memset(buf_.data(), 0, PAD);
        state_ = State::ArrayOpen;
        rescanning_ = true;
        rescan_key_ = *win_key;
        if (auto done = drive(); !done) return std::unexpected(done.error());
        if (!rescanned_) return std::unexpected(ScanError {});
        return ChosenRows {std::move(rescanned_->key), rescanned_->info.total, std::move(rescanned_->sink)};
    }

    std::expected<void, ScanError> run_at(std::uint64_t offset, std::uint64_t count, RowSink& sink)
    {
        if (count == 0) return {};
        if (!source_.seek(offset)) return std::unexpected(ScanError {ScanErrorKind::ReadFailed, errno});
        base_ = offset;
        outside_sink_ = &sink;
        budget_ = count;
        state_ = State::Row;
        if (auto done = drive(); !done) return std::unexpected(done.error());
        // The array ended before the rows asked for.
        if (budget_ != 0) return std::unexpected(ScanError {});
        return {};
    }

    // One value standing in memory, outside any block of the pass's own.
    const char* value_at(const char* at, ScannedRow& row)
    {
        p_ = at;
        row = {};
        if (*p_ == '{') {
            row.is_object = true;
            if (!row_object(row)) return nullptr;
        } else if (!skip_value()) {
            return nullptr;
        }
        row.bytes = std::string_view(at, static_cast<std::size_t>(p_ - at));
        return p_;
    }

private:
    enum class State {
        DocStart,
        MemberOrEnd,
        Member,
        RowOrEnd,
        Row,
        AfterMember,
        LooseOrEnd,
        Loose,
        DocEnd,
        ArrayOpen,
        Done,
    };

    std::expected<void, ScanError> drive()
    {
        while (state_ != State::Done) {
            const char* unit = p_;
            if (step()) continue;
            // A unit is all or nothing: cut short by the end of the block,
            // it starts again once more of the file is in.
            if (!eof_ && p_ + PAD >= end_) {
                if (!refill(unit)) return std::unexpected(ScanError {ScanErrorKind::ReadFailed, errno});
                continue;
            }
            return std::unexpected(ScanError {});
        }
        return {};
    }

    bool refill(const char* keep_from)
    {
        auto keep = static_cast<std::size_t>(end_ - keep_from);
        auto shift = static_cast<std::size_t>(keep_from - buf_.data());
        if (keep > 0 && shift > 0) std::memmove(buf_.data(), keep_from, keep);
        base_ += shift;
        // One unit larger than the block: the block grows to hold it.
        if (keep == cap_) {
            cap_ *= 2;
            buf_.resize(cap_ + PAD);
        }
        auto len = keep;
        while (len < cap_ && !eof_) {
            auto n = source_.read(buf_.data() + len, cap_ - len);
            if (n < 0) return false;
            if (n == 0)
                eof_ = true;
            else
                len += static_cast<std::size_t>(n);
        }
        std::memset(buf_.data() + len, 0, PAD);
        p_ = buf_.data();
        end_ = buf_.data() + len;
        return true;
    }

    std::uint64_t offset_of(const char* at) const { return base_ + static_cast<std::uint64_t>(at - buf_.data()); }

    bool to(State next)
    {
        state_ = next;
        return true;
    }

    // Past white space, the given closing bracket, taken.
    bool closes(char bracket)
    {
        skip_ws();
        if (*p_ != bracket) return false;
        ++p_;
        return true;
    }

    // One unit from p_; on failure p_ shows how far it got.
    bool step()
    {
        switch (state_) {
        case State::DocStart:
            if (offset_of(p_) == 0 && static_cast<unsigned char>(*p_) == 0xEF) {
                if (static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
                    return false;
                p_ += 3;
            }
            skip_ws();
            if (*p_ == '{') {
                ++p_;
                state_ = State::MemberOrEnd;
                return true;
            }
            // Not an object: no rows, but the file must still be JSON. A
            // top-level array is checked an element at a time.
            if (*p_ == '[') {
                ++p_;
                state_ = State::LooseOrEnd;
                return true;
            }
            // A number may go on in the next block.
            if (!skip_value() || (p_ == end_ && !eof_)) return false;
            state_ = State::DocEnd;
            return true;
        case State::LooseOrEnd:
            return closes(']') ? to(State::DocEnd) : loose();
        case State::Loose:
            return loose();
        case State::MemberOrEnd:
            return closes('}') ? to(State::DocEnd) : member();
        case State::Member:
            return member();
        case State::RowOrEnd:
            if (!closes(']')) return row();
            end_array();
            return true;
        case State::Row:
            return row();
        case State::AfterMember:
            skip_ws();
            return member_end();
        case State::DocEnd:
            skip_ws();
            // A zero byte ends the input for the full parser, which then
            // reads no further.
            if (p_ == end_ ? !eof_ : *p_ != '\0') return false;
            state_ = State::Done;
            return true;
        case State::ArrayOpen:
            if (*p_ != '[') return false;
            begin_array(rescan_key_, offset_of(p_));
            ++p_;
            state_ = State::RowOrEnd;
            return true;
        case State::Done:
            return true;
        }
        return false;
    }

    bool member()
    {
        skip_ws();
        RawText key;
        if (!string(key)) return false;
        skip_ws();
        if (*p_ != ':') return false;
        ++p_;
        skip_ws();
        if (*p_ == '[') {
            begin_array(std::string(decode_text(key, key_scratch_)), offset_of(p_));
            ++p_;
            state_ = State::RowOrEnd;
            return true;
        }
        if (!skip_value()) return false;
        skip_ws();
        if (*p_ != ',' && *p_ != '}') return false;
        members_.insert_or_assign(std::string(decode_text(key, key_scratch_)), MemberInfo {});
        return member_end();
    }

    // An element of a top-level array, with what follows it.
    bool loose()
    {
        skip_ws();
        if (!skip_value()) return false;
        skip_ws();
        return after_item(']', State::Loose);
    }

    bool member_end() { return after_item('}', State::Member); }

    // After an element of the top level: a comma and more, or the end.
    bool after_item(char close, State more)
    {
        if (*p_ == ',') {
            ++p_;
            return to(more);
        }
        if (*p_ != close) return false;
        ++p_;
        return to(State::DocEnd);
    }

    bool row()
    {
        skip_ws();
        ScannedRow row;
        const char* start = p_;
        if (*p_ == '{') {
            row.is_object = true;
            if (!row_object(row)) return false;
        } else if (!skip_value()) {
            return false;
        }
        row.bytes = std::string_view(start, static_cast<std::size_t>(p_ - start));
        row.offset = offset_of(start);
        skip_ws();
        if (*p_ != ',' && *p_ != ']') return false;
        bool last = *p_ == ']';
        ++p_;
        if (outside_sink_) {
            outside_sink_->row(row);
            --budget_;
            if (budget_ == 0 || last) state_ = State::Done;
            return true;
        }
        if (current_->info.total == 0) current_->info.preferred = row.is_object;
        ++current_->info.total;
        current_->sink->row(row);
        if (last) {
            end_array();
        } else {
            state_ = State::Row;
        }
        return true;
    }

    void begin_array(std::string key, std::uint64_t offset)
    {
        current_.emplace(Candidate {std::move(key), MemberInfo {true, true, 0, offset}, make_sink_()});
    }

    void end_array()
    {
        if (rescanning_) {
            rescanned_ = std::move(current_);
            current_.reset();
            state_ = State::Done;
            return;
        }
        auto& c = *current_;
        members_.insert_or_assign(c.key, c.info);
        if (!best_ || beats(c.info, c.key, best_->info, best_->key)) best_ = std::move(current_);
        current_.reset();
        state_ = State::AfterMember;
    }

    void skip_ws()
    {
        while (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')
            ++p_;
    }

    // One UTF-8 sequence beginning with a byte of 0x80 or more.
    bool utf8()
    {
        auto n = utf8_sequence(p_);
        p_ += n;
        return n != 0;
    }

    bool string(RawText& out)
    {
        if (*p_ != '"') return false;
        ++p_;
        const char* start = p_;
        out.escaped = false;
        while (true) {
            // Plain bytes a block at a time; the zero bytes past the data
            // stop the search as control characters.
            p_ = next_special_padded(p_);
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8()) return false;
                continue;
            }
            // A backslash.
            out.escaped = true;
            switch (p_[1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                p_ += 2;
                break;
            case 'u': {
                int code = json_hex4(p_ + 2);
                if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // A high surrogate must be followed by a low one.
                    int low = p_[6] == '\\' && p_[7] == 'u' ? json_hex4(p_ + 8) : -1;
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    p_ += 12;
                } else {
                    p_ += 6;
                }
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
        if (!is_digit(*p_)) return false;
        while (is_digit(*p_))
            ++p_;
        return true;
    }

    bool number()
    {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        bool exponent = false;
        if (*p_ == '.') {
            ++p_;
            if (!digits()) return false;
        }
        if (*p_ == 'e' || *p_ == 'E') {
            exponent = true;
            ++p_;
            if (*p_ == '+' || *p_ == '-') ++p_;
            if (!digits()) return false;
        }
        // A number too large for a double is refused, as the full parser
        // does; only an exponent or a very long number can be one.
        if (exponent || p_ - start > 300) {
            number_scratch_.assign(start, p_);
            if (!std::isfinite(g_ascii_strtod(number_scratch_.c_str(), nullptr))) return false;
        }
        return true;
    }

    bool literal(std::string_view word)
    {
        if (std::memcmp(p_, word.data(), word.size()) != 0) return false;
        p_ += word.size();
        return true;
    }

    bool scalar()
    {
        switch (*p_) {
        case '"': {
            RawText ignored;
            return string(ignored);
        }
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return (*p_ == '-' || is_digit(*p_)) && number();
        }
    }

    bool key_colon()
    {
        skip_ws();
        RawText key;
        if (!string(key)) return false;
        skip_ws();
        if (*p_ != ':') return false;
        ++p_;
        return true;
    }

    // Any value, nested as deep as it likes, without recursion.
    bool skip_value()
    {
        closers_.clear();
        while (true) {
            skip_ws();
            bool finished = true;
            if (*p_ == '{' || *p_ == '[') {
                char close = *p_ == '{' ? '}' : ']';
                ++p_;
                skip_ws();
                if (*p_ == close) {
                    ++p_;
                } else {
                    closers_.push_back(close);
                    if (close == '}' && !key_colon()) return false;
                    finished = false;
                }
            } else if (!scalar()) {
                return false;
            }
            if (!finished) continue;
            // After a value: close what ends here, or go on to the next.
            while (true) {
                if (closers_.empty()) return true;
                skip_ws();
                if (*p_ == ',') {
                    ++p_;
                    if (closers_.back() == '}' && !key_colon()) return false;
                    break;
                }
                if (*p_ != closers_.back()) return false;
                ++p_;
                closers_.pop_back();
            }
        }
    }

    // A row object: its members at the first level are looked at, the rest skipped.
    bool row_object(ScannedRow& row)
    {
        ++p_;
        skip_ws();
        if (*p_ == '}') {
            ++p_;
            return true;
        }
        // The last value of each time key; a later non-string clears it.
        RawText times[DATASET_TIME_KEYS.size()];
        unsigned present = 0;
        while (true) {
            skip_ws();
            RawText key;
            if (!string(key)) return false;
            auto name = decode_text(key, key_scratch_);
            skip_ws();
            if (*p_ != ':') return false;
            ++p_;
            skip_ws();
            bool is_content = name == "content";
            int time_index = is_content ? -1 : time_key_index(name);
            if (*p_ == '"' && (is_content || time_index >= 0)) {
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
                if (!skip_value()) return false;
                if (is_content)
                    row.has_content = false;
                else if (time_index >= 0)
                    present &= ~(1u << time_index);
            }
            skip_ws();
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            break;
        }
        for (std::size_t i = 0; i < DATASET_TIME_KEYS.size(); ++i) {
            // An escaped text is never empty once decoded either.
            if ((present & (1u << i)) && !times[i].raw.empty()) {
                row.timestamp = times[i];
                row.has_timestamp = true;
                break;
            }
        }
        return true;
    }

    ByteSource& source_;
    const MakeSink& make_sink_;
    std::size_t cap_;
    std::vector<char> buf_;
    const char* p_;
    const char* end_;
    std::uint64_t base_ = 0; // the file offset of buf_[0]
    bool eof_ = false;
    State state_ = State::DocStart;

    std::map<std::string, MemberInfo, std::less<>> members_; // the last member of each key
    std::optional<Candidate> current_;
    std::optional<Candidate> best_;
    std::string rescan_key_;
    bool rescanning_ = false;
    std::optional<Candidate> rescanned_;
    RowSink* outside_sink_ = nullptr; // a bounded read's
    std::uint64_t budget_ = 0; // rows a bounded read still wants

    std::string closers_;
    std::string key_scratch_;
    std::string number_scratch_;
};

} // namespace

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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

} // namespace

int json_hex4(const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        int d = hex_digit(p[i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

std::size_t utf8_sequence(const char* p)
{
    auto at = [&](int i) { return static_cast<unsigned char>(p[i]); };
    unsigned char c = at(0);
    if (c >= 0xC2 && c <= 0xDF) return cont(at(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return cont(at(1), lo, hi) && cont(at(2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(at(1), lo, hi) && cont(at(2)) && cont(at(3)) ? 4 : 0;
    }
    return 0;
}

void append_decoded(std::string_view raw, std::string& out)
{
    // Every escape is whole: the bytes passed as one string.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\') {
            out += c;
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
            auto code = static_cast<std::uint32_t>(json_hex4(raw.data() + i + 1));
            i += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                auto low = static_cast<std::uint32_t>(json_hex4(raw.data() + i + 3));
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

std::string_view decode_text(const RawText& text, std::string& out)
{
    if (!text.escaped) return text.raw;
    out.clear();
    append_decoded(text.raw, out);
    return out;
}

std::string decoded_text(const RawText& text)
{
    std::string out;
    return std::string(decode_text(text, out));
}

std::ptrdiff_t FdSource::read(char* into, std::size_t room)
{
    while (true) {
        auto n = ::read(fd_, into, room);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool FdSource::seek(std::uint64_t offset)
{
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::ptrdiff_t MemorySource::read(char* into, std::size_t room)
{
    auto n = std::min({room, step_, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
}

bool MemorySource::seek(std::uint64_t offset)
{
    if (offset > bytes_.size()) {
        errno = EINVAL;
        return false;
    }
    at_ = static_cast<std::size_t>(offset);
    return true;
}

std::expected<std::optional<ChosenRows>, ScanError> scan_rows(
    ByteSource& source, const MakeSink& make_sink, std::size_t block)
{
    return Pass(source, make_sink, block).run();
}

namespace {

class NoSource final : public ByteSource {
public:
    std::ptrdiff_t read(char*, std::size_t) override { return 0; }
    bool seek(std::uint64_t) override { return false; }
};

} // namespace

struct RowParser::Parts {
    NoSource source;
    MakeSink no_sinks = [] { return std::unique_ptr<RowSink> {}; };
    Pass pass {source, no_sinks, 1};
};

RowParser::RowParser()
    : parts_(std::make_unique<Parts>())
{
}

RowParser::~RowParser() = default;

const char* RowParser::parse(const char* at, ScannedRow& row)
{
    return parts_->pass.value_at(at, row);
}

std::expected<void, ScanError> scan_rows_at(
    ByteSource& source, std::uint64_t offset, std::uint64_t count, RowSink& sink, std::size_t block)
{
    static const MakeSink none = [] { return std::unique_ptr<RowSink> {}; };
    return Pass(source, none, block).run_at(offset, count, sink);
}

} // namespace quendry::localdata::mcp
