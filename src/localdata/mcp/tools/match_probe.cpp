#include "localdata/mcp/tools/match_probe.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quendry::localdata::mcp {

namespace {

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool is_letter(char c)
{
    return c >= 'a' && c <= 'z';
}

} // namespace

// reach_ is at least 3 because place_at() reads up to p[2] for the three-byte character. A query
// beyond ASCII never reaches query_at(), so it gets 3; "hello" gets 5.
MatchProbe::MatchProbe(std::string_view lowered_query)
    : query_(lowered_query)
    , ascii_(std::ranges::all_of(query_, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    , any_escape_(std::ranges::any_of(
          query_, [](char c) { return c == '"' || c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20; }))
    , reach_(std::max<std::size_t>(ascii_ ? query_.size() : 0, 3))
{
}

bool MatchProbe::query_at(const char* p) const
{
    for (std::size_t j = 0; j < query_.size(); ++j) {
        if (ascii_lower(p[j]) != query_[j]) return false;
    }
    return true;
}

bool MatchProbe::escape_at(const char* p) const
{
    return p[0] == '\\' && (any_escape_ || p[1] == 'u');
}

bool MatchProbe::place_at(const char* p) const
{
    if (escape_at(p)) return true;
    // For a query beyond ASCII, any byte of 0x80 or above may start a matching character.
    if (!ascii_) return static_cast<unsigned char>(p[0]) >= 0x80;
    // U+0130 and U+212A, the two characters beyond ASCII that lower into
    // ASCII letters.
    if (p[0] == '\xC4' && p[1] == '\xB0') return true;
    if (p[0] == '\xE2' && p[1] == '\x84' && p[2] == '\xAA') return true;
    return query_at(p);
}

const char* MatchProbe::next(const char* from, const char* to) const
{
    const char* p = from;
#if defined(__SSE2__)
    // Sixteen places at a time: the query's first and last bytes at their
    // distance (a letter in either case), or the first byte of an escape
    // or of one of the two characters; each such place is then looked at
    // whole.
    const __m128i backslash = _mm_set1_epi8('\\');
    if (ascii_) {
        auto m = query_.size();
        char first = query_.front(), last = query_.back();
        const __m128i want_first = _mm_set1_epi8(first), want_last = _mm_set1_epi8(last);
        // OR-ing 0x20 folds an upper-case letter onto the lower-case one. Non-letters get no fold
        // and are compared exactly; place_at() rechecks every candidate.
        const __m128i fold_first = _mm_set1_epi8(is_letter(first) ? 0x20 : 0);
        const __m128i fold_last = _mm_set1_epi8(is_letter(last) ? 0x20 : 0);
        const __m128i lead_c4 = _mm_set1_epi8(static_cast<char>(0xC4));
        const __m128i lead_e2 = _mm_set1_epi8(static_cast<char>(0xE2));
        for (; p + 16 <= to; p += 16) {
            auto a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Lane i here holds the byte m-1 further on, so both ends of the query are tested in
            // one compare.
            auto b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
            auto ends = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fold_first), want_first),
                _mm_cmpeq_epi8(_mm_or_si128(b, fold_last), want_last));
            auto leads = _mm_or_si128(
                _mm_cmpeq_epi8(a, backslash), _mm_or_si128(_mm_cmpeq_epi8(a, lead_c4), _mm_cmpeq_epi8(a, lead_e2)));
            auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ends, leads)));
            // Clears the lowest set bit each pass, so candidates are tried in byte order and the
            // earliest place wins.
            for (; bits != 0; bits &= bits - 1) {
                const char* at = p + __builtin_ctz(bits);
                if (place_at(at)) return at;
            }
        }
    } else {
        for (; p + 16 <= to; p += 16) {
            auto a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // The movemask of `a` alone already marks every byte of 0x80 or above.
            auto bits = static_cast<unsigned>(_mm_movemask_epi8(a) | _mm_movemask_epi8(_mm_cmpeq_epi8(a, backslash)));
            for (; bits != 0; bits &= bits - 1) {
                const char* at = p + __builtin_ctz(bits);
                if (place_at(at)) return at;
            }
        }
    }
#endif
    // Covers the fewer than sixteen bytes left over, or the whole range without SSE2.
    for (; p < to; ++p) {
        if (place_at(p)) return p;
    }
    return nullptr;
}

} // namespace quendry::localdata::mcp
