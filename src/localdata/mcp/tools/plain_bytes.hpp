// Most of a JSON text is bytes that stand for themselves. Readers and
// writers of rows skip them a block at a time and stop only at the bytes
// that need a closer look: a quote, a backslash, a control character or a
// byte of a multi-byte character.
#pragma once

#include <bit>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quendry::localdata::mcp {

inline constexpr std::ptrdiff_t PLAIN_BLOCK = 16;

inline bool is_plain_byte(char byte)
{
    auto c = static_cast<unsigned char>(byte);
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Bit i set when byte i of the PLAIN_BLOCK bytes at `p` is not plain.
inline unsigned special_bytes(const char* p)
{
#if defined(__SSE2__)
    auto v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Read as signed, control characters and the bytes of multi-byte
    // characters (0x80 and up) are alike less than a space.
    auto low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    auto marks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, marks)));
#else
    unsigned mask = 0;
    for (std::ptrdiff_t i = 0; i < PLAIN_BLOCK; ++i) {
        if (!is_plain_byte(p[i])) mask |= 1u << i;
    }
    return mask;
#endif
}

// The first byte in [p, end) that is not plain, or `end`. Reads nothing at
// or past `end`.
inline const char* next_special(const char* p, const char* end)
{
    while (end - p >= PLAIN_BLOCK) {
        if (auto mask = special_bytes(p)) return p + std::countr_zero(mask);
        p += PLAIN_BLOCK;
    }
    while (p != end && is_plain_byte(*p))
        ++p;
    return p;
}

// The first byte at or after `p` that is not plain, where the caller knows
// one comes before the readable bytes end, at least PLAIN_BLOCK bytes on
// (a buffer padded with zero bytes, say).
inline const char* next_special_padded(const char* p)
{
    while (true) {
        if (auto mask = special_bytes(p)) return p + std::countr_zero(mask);
        p += PLAIN_BLOCK;
    }
}

} // namespace quendry::localdata::mcp
