// SPDX-License-Identifier: Apache-2.0
// Finding the bytes that a line rule treats specially, and copying the
// others, sixty-four bytes at a time in loads of sixteen.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace qv {

// One bit for each of the sixteen bytes of v that is 13 or below: the
// control bytes, among them NUL, TAB, LF, FF and CR.
inline unsigned low_controls(__m128i v) {
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v);
  return static_cast<unsigned>(_mm_movemask_epi8(low));
}

inline __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// One bit for each of the sixteen bytes of v that is 13 or below or 0x80 or
// above: the control bytes and the bytes of UTF-8 sequences.
inline unsigned low_controls_or_high(__m128i v) {
  return low_controls(v) | static_cast<unsigned>(_mm_movemask_epi8(v));
}

// One bit for each byte of the 64 in a, b, c and d, in that order, that
// `marks` marks.
template <unsigned (*marks)(__m128i)>
inline uint64_t marks64(__m128i a, __m128i b, __m128i c, __m128i d) {
  return marks(a) | marks(b) << 16 | static_cast<uint64_t>(marks(c) | marks(d) << 16) << 32;
}

// Copies the 64 bytes at `from` to `to` and returns one bit for each of
// them that `marks` marks, bit 0 for from[0].
template <unsigned (*marks)(__m128i)>
inline uint64_t copy64_marking(const char* from, char* to) {
  const __m128i a = load16(from), b = load16(from + 16), c = load16(from + 32),
                d = load16(from + 48);
  store16(to, a);
  store16(to + 16, b);
  store16(to + 32, c);
  store16(to + 48, d);
  return marks64<marks>(a, b, c, d);
}

// The 64 bytes copied, with a bit for each that is 13 or below.
inline uint64_t copy64_low_controls(const char* from, char* to) {
  return copy64_marking<low_controls>(from, to);
}
// The same, with a bit also for each byte of 0x80 or above.
inline uint64_t copy64_low_controls_or_high(const char* from, char* to) {
  return copy64_marking<low_controls_or_high>(from, to);
}

// One bit for each of the sixteen bytes of v that is an LF.
inline unsigned lfs(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
}

// One bit for each of the sixty-four bytes at `p` that is an LF.
inline uint64_t lf_bits(const char* p) {
  return marks64<lfs>(load16(p), load16(p + 16), load16(p + 32), load16(p + 48));
}

// The first LF among the n bytes at `p`, or nullptr when there is none.
// Looks at 128 bytes at a time, choosing the place in them without a
// branch, so that lines of different lengths up to 128 bytes take the same
// way; loads up to 63 bytes past the n, which must be readable.
inline const char* find_lf(const char* p, size_t n) {
  for (size_t i = 0; i < n; i += 128) {
    const char* const q = p + i;
    const size_t left = n - i;
    uint64_t low = lf_bits(q), high = 0;
    if (left < 64) low &= (uint64_t{1} << left) - 1;
    if (left > 64) {
      high = lf_bits(q + 64);
      if (left < 128) high &= (uint64_t{1} << (left - 64)) - 1;
    }
    // low when it has an LF, else high, by arithmetic: a branch here would
    // go one way or the other as the lines' lengths fall.
    const uint64_t none_low = low == 0;
    const uint64_t first = low | (high & (0 - none_low));
    const size_t base = none_low << 6;
    if (first) return q + base + static_cast<size_t>(__builtin_ctzll(first));
  }
  return nullptr;
}

}  // namespace qv
