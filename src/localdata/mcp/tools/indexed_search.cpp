#include "localdata/mcp/tools/indexed_search.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quendry::localdata::mcp {

namespace {

class IndexedSearch {
public:
    IndexedSearch(int fd, RowIndex& index, const MatchProbe& probe, PlacedRowSink& sink)
        : fd_(fd)
        , index_(index)
        , probe_(probe)
        , sink_(sink)
        , pad_(probe.reach() + SCAN_READ_AHEAD)
        , buf_(SCAN_BLOCK + pad_, '\0')
    {
    }

    bool run()
    {
        auto total = index_.total();
        if (total == 0) return index_.intact();
        std::uint64_t start = 0, next = 0;
        if (!index_.next(start) || !index_.next(next)) return false;
        base_ = start;
        if (!refill(start)) return false;
        std::uint64_t row = 0;
        std::uint64_t look_from = start; // places before here were looked at
        while (row < total) {
            // Places whose bytes all stand in the block, from where the
            // last look ended.
            auto usable = len_ >= probe_.reach() ? len_ - probe_.reach() + 1 : 0;
            std::uint64_t to = base_ + (eof_ ? len_ : usable);
            const char* found = look_from < to ? probe_.next(at(look_from), at(to)) : nullptr;
            std::uint64_t place = found ? base_ + static_cast<std::uint64_t>(found - buf_.data()) : to;
            // Rows that end before the place hold none.
            while (row < total && next <= place) {
                if (!advance(row, start, next)) return false;
            }
            if (row == total) break;
            if (!found) {
                if (eof_) return false; // rows the index promised are not there
                look_from = to;
                if (!refill(start)) return false;
                continue;
            }
            // The row holding the place, parsed whole.
            if (next + pad_ > base_ + len_ && !eof_) {
                look_from = place;
                if (!refill(start)) return false;
                continue;
            }
            if (next > base_ + len_ || !parse_row(row, start, next, total)) return false;
            if (!advance(row, start, next)) return false;
            look_from = start;
        }
        return index_.intact();
    }

private:
    const char* at(std::uint64_t offset) const { return buf_.data() + (offset - base_); }

    bool advance(std::uint64_t& row, std::uint64_t& start, std::uint64_t& next)
    {
        ++row;
        start = next;
        return row == index_.total() || index_.next(next);
    }

    // The row must be one whole value, followed by the comma and the next
    // row where the index says, or be the last and end where it says.
    bool parse_row(std::uint64_t row, std::uint64_t start, std::uint64_t next, std::uint64_t total)
    {
        ScannedRow scanned;
        const char* end = parser_.parse(at(start), scanned);
        if (!end) return false;
        scanned.offset = start;
        auto value_end = base_ + static_cast<std::uint64_t>(end - buf_.data());
        if (row + 1 == total) {
            if (value_end != next) return false;
        } else {
            if (value_end >= next) return false;
            const char* p = end;
            const char* stop = at(next);
            bool comma = false;
            for (; p < stop; ++p) {
                if (*p == ',' && !comma) {
                    comma = true;
                } else if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') {
                    return false;
                }
            }
            if (!comma) return false;
        }
        sink_.row_at(scanned, row);
        return true;
    }

    // Keeps the bytes from `keep_from` on and reads more behind them.
    bool refill(std::uint64_t keep_from)
    {
        auto shift = static_cast<std::size_t>(keep_from - base_);
        auto keep = len_ - std::min(len_, shift);
        if (keep > 0 && shift > 0) std::memmove(buf_.data(), buf_.data() + shift, keep);
        base_ = keep_from;
        auto cap = buf_.size() - pad_;
        // One row larger than the block: the block grows to hold it.
        if (keep == cap) {
            cap *= 2;
            buf_.resize(cap + pad_);
        }
        len_ = keep;
        while (len_ < cap && !eof_) {
            auto n = ::pread(fd_, buf_.data() + len_, cap - len_, static_cast<off_t>(base_ + len_));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) eof_ = true;
            len_ += static_cast<std::size_t>(n);
        }
        std::memset(buf_.data() + len_, 0, pad_);
        return true;
    }

    int fd_;
    RowIndex& index_;
    const MatchProbe& probe_;
    PlacedRowSink& sink_;
    RowParser parser_;
    std::size_t pad_;
    std::vector<char> buf_;
    std::uint64_t base_ = 0; // the file offset of buf_[0]
    std::size_t len_ = 0;
    bool eof_ = false;
};

} // namespace

bool search_indexed(int fd, RowIndex& index, const MatchProbe& probe, PlacedRowSink& sink)
{
    return IndexedSearch(fd, index, probe, sink).run();
}

} // namespace quendry::localdata::mcp
