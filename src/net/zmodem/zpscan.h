// Transfer core: the sixteen-bytes-at-a-time check the escaping writer and the data
// reader use to pass over bytes that need nothing done.
#pragma once

#include <cstdint>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norva {

#if defined(__SSE2__)
constexpr bool kScan16 = true;

// How many of the 16 bytes at p, from the first, are none of `lows` with or without
// bit 7, none of `exact`, and (with controls) no control character with or without
// bit 7. 16 when none of them is.
inline int PlainPrefix16(const std::uint8_t* p, std::initializer_list<char> lows, std::initializer_list<char> exact,
                         bool controls) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i low = _mm_and_si128(v, _mm_set1_epi8(0x7F));
    __m128i hit = _mm_setzero_si128();
    for (char c : lows) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(low, _mm_set1_epi8(c)));
    for (char c : exact) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
    if (controls) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(0x60)), _mm_setzero_si128()));
    int mask = _mm_movemask_epi8(hit);
    return mask == 0 ? 16 : __builtin_ctz(static_cast<unsigned>(mask));
}
#else
constexpr bool kScan16 = false;
inline int PlainPrefix16(const std::uint8_t*, std::initializer_list<char>, std::initializer_list<char>, bool) {
    return 0;
}
#endif

}  // namespace norva
