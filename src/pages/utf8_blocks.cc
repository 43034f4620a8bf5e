// SPDX-License-Identifier: Apache-2.0
#include "pages/utf8_blocks.h"

#include <immintrin.h>

#include <array>
#include <cstring>

#include "pages/scan.h"

namespace qv {

namespace {

// For each set of bytes kept among eight places from `first` on, their
// places in order, then 0x80 (a zero byte) for the rest.
constexpr std::array<uint64_t, 256> compaction_from(unsigned first) {
  std::array<uint64_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m) {
    uint64_t places = 0;
    unsigned n = 0;
    for (unsigned j = 0; j < 8; ++j) {
      if (m >> j & 1) places |= uint64_t{first + j} << (8 * n++);
    }
    for (; n < 8; ++n) places |= uint64_t{0x80} << (8 * n);
    t[m] = places;
  }
  return t;
}
// The low eight places of sixteen, and the high eight.
constexpr auto compaction = compaction_from(0);
constexpr auto high_compaction = compaction_from(8);

// After a block, converts the character at `p` that ended it, unless it is
// the window's last byte or, for a line's text, a control byte; false then.
template <bool controls_are_text>
inline bool convert_after_block(const char*& p, char*& o, const char* window_end,
                                const charset_forms* forms) {
  if (p >= window_end - 1) return false;
  const unsigned c = static_cast<unsigned char>(*p);
  if (c >= 0x80) {
    convert_character(p, o, window_end, forms);
  } else if (controls_are_text) {
    *o++ = *p++;
  } else if (c < 14) {
    return false;
  }
  return true;
}

// Lane i of a register moved to lane i + by; the lanes below `by` take
// lane 0's byte.
template <int by>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i lanes_up(__m512i v) {
  alignas(64) static constexpr auto from = [] {
    std::array<uint8_t, 64> t{};
    for (int i = 0; i < 64; ++i) t[i] = static_cast<uint8_t>(i < by ? 0 : i - by);
    return t;
  }();
  return _mm512_maskz_permutexvar_epi8(~uint64_t{0}, _mm512_load_si512(from.data()), v);
}

}  // namespace

utf8_block widest_utf8_block() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt"))
    return utf8_block::sixty_four;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("popcnt"))
    return utf8_block::thirty_two;
  if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"))
    return utf8_block::sixteen;
  return utf8_block::character;
}

namespace blocks16 {
#define QV_BLOCK_WIDTH 32
#define QV_BLOCK_AVX2 0
#define QV_BLOCK_TARGET __attribute__((target("ssse3,popcnt")))
#include "pages/utf8_narrow_blocks.inc"
#undef QV_BLOCK_TARGET
#undef QV_BLOCK_AVX2
#undef QV_BLOCK_WIDTH
}  // namespace blocks16

namespace blocks32 {
#define QV_BLOCK_WIDTH 32
#define QV_BLOCK_AVX2 1
#define QV_BLOCK_TARGET __attribute__((target("avx2,popcnt,bmi")))
#include "pages/utf8_narrow_blocks.inc"
#undef QV_BLOCK_TARGET
#undef QV_BLOCK_AVX2
#undef QV_BLOCK_WIDTH
}  // namespace blocks32

namespace {

// Text converted the way its density chooses (convert_text), with SSSE3
// or with AVX2.
__attribute__((target("ssse3,popcnt"))) text_and_output convert_text16(
    const char* p, const char* window_end, char* o, const charset_forms* forms) {
  return blocks16::convert_text(p, window_end, o, forms);
}

__attribute__((target("avx2,popcnt,bmi"))) text_and_output convert_text32(
    const char* p, const char* window_end, char* o, const charset_forms* forms) {
  return blocks32::convert_text(p, window_end, o, forms);
}

}  // namespace

utf8_block utf8_blocks_for(const char* simd) {
  const utf8_block widest = widest_utf8_block();
  if (!simd) return widest;
  struct choice {
    const char* name;
    utf8_block blocks;
  };
  static constexpr choice choices[] = {{"avx512", utf8_block::sixty_four},
                                       {"avx2", utf8_block::thirty_two},
                                       {"ssse3", utf8_block::sixteen},
                                       {"none", utf8_block::character}};
  for (const choice& c : choices) {
    if (std::strcmp(simd, c.name) == 0) return c.blocks < widest ? c.blocks : widest;
  }
  return widest;
}

template <bool controls_are_text>
__attribute__((target("ssse3,popcnt"))) text_and_output convert_blocks16(
    const char* p, const char* window_end, char* o, const charset_forms* forms) {
  return blocks16::convert_blocks<controls_are_text>(p, window_end, o, forms);
}

template <bool controls_are_text>
__attribute__((target("avx2,popcnt,bmi"))) text_and_output convert_blocks32(
    const char* p, const char* window_end, char* o, const charset_forms* forms) {
  return blocks32::convert_blocks<controls_are_text>(p, window_end, o, forms);
}

template <bool controls_are_text>
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi"))) text_and_output
convert_blocks64(const char* p, const char* window_end, char* o, const charset_forms* forms) {
  const uint8_t* const a = forms->latin[0];
  const uint8_t* const b = forms->latin[1];
  const __m512i first0 = _mm512_load_si512(a), first1 = _mm512_load_si512(a + 64),
                first2 = _mm512_load_si512(a + 128), first3 = _mm512_load_si512(a + 192);
  const __m512i second0 = _mm512_load_si512(b), second1 = _mm512_load_si512(b + 64),
                second2 = _mm512_load_si512(b + 128), second3 = _mm512_load_si512(b + 192);
  const __m512i punctuation0 = _mm512_load_si512(forms->punctuation[0]),
                punctuation1 = _mm512_load_si512(forms->punctuation[1]),
                punctuation2 = _mm512_load_si512(forms->punctuation[2]);
  const char* const run_end = window_end - 1;
  while (p < run_end) {
    const size_t left = static_cast<size_t>(window_end - p);
    const __m512i v = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __m512i after = _mm512_loadu_si512(p + 2);
    const uint64_t inside = left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
    const uint64_t text = _mm512_cmpgt_epi8_mask(v, _mm512_set1_epi8(controls_are_text ? -1 : 13));
    const uint64_t cont = _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8(-64));
    const __m512i from_c2 = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xC2)));
    const uint64_t lead2 = _mm512_cmplt_epu8_mask(from_c2, _mm512_set1_epi8(4));
    const uint64_t lead3 = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE2))) &
                           _mm512_cmpeq_epi8_mask(next, _mm512_set1_epi8(static_cast<char>(0x80))) &
                           _mm512_cmplt_epi8_mask(after, _mm512_set1_epi8(-64));
    const uint64_t lead = lead2 | lead3;
    // The block ends at the first byte that is not of these kinds, or that
    // is a continuation byte where none is due or not one where one is; a
    // sequence that the end cuts is left out.
    const uint64_t due = lead << 1 | lead3 << 2;
    const uint64_t bad = ~((text | cont | lead) & inside) | (cont ^ due);
    const unsigned whole = bad ? static_cast<unsigned>(__builtin_ctzll(bad)) : 64;
    // At a lead lane, U+0080 + index: the lead's distance from 0xC2 in bits
    // 6 and 7, the continuation's low six bits below.
    const __m512i index =
        _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(from_c2, 6), _mm512_set1_epi8(-64)),
                        _mm512_and_si512(next, _mm512_set1_epi8(0x3F)));
    const uint64_t upper = _mm512_movepi8_mask(index);
    const __m512i first = _mm512_mask_permutexvar_epi8(
        _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(first0, index, first1),
                               _mm512_permutex2var_epi8(first2, index, first3)),
        lead3, after, punctuation0);
    const __m512i second = _mm512_mask_permutexvar_epi8(
        _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(second0, index, second1),
                               _mm512_permutex2var_epi8(second2, index, second3)),
        lead3, after, punctuation1);
    const __m512i third = _mm512_maskz_permutexvar_epi8(lead3, after, punctuation2);
    const uint64_t before_end = whole == 64 ? ~uint64_t{0} : (uint64_t{1} << whole) - 1;
    // A sequence whose form does not fit ends the block before it.
    const uint64_t other = _mm512_mask_testn_epi8_mask(lead & before_end, first, first);
    unsigned n = whole;
    if (other) {
      n = static_cast<unsigned>(__builtin_ctzll(other));
    } else if (n > 0 && (lead >> (n - 1) & 1)) {
      n -= 1;
    } else if (n > 1 && (lead3 >> (n - 2) & 1)) {
      n -= 2;
    }
    const uint64_t seconds = _mm512_mask_test_epi8_mask(lead, second, second) << 1;
    const uint64_t thirds = _mm512_mask_test_epi8_mask(lead3, third, third) << 2;
    const uint64_t kept =
        (~cont | seconds | thirds) & (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1);
    __m512i converted = _mm512_mask_blend_epi8(lead, v, first);
    converted = _mm512_mask_mov_epi8(converted, seconds, lanes_up<1>(second));
    converted = _mm512_mask_mov_epi8(converted, thirds, lanes_up<2>(third));
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, converted));
    o += __builtin_popcountll(kept);
    p += n;
    if (whole == 64 && !other) continue;
    if (!convert_after_block<controls_are_text>(p, o, window_end, forms)) break;
  }
  return {p, o};
}

template text_and_output convert_blocks16<false>(const char*, const char*, char*,
                                                 const charset_forms*);
template text_and_output convert_blocks16<true>(const char*, const char*, char*,
                                                const charset_forms*);
template text_and_output convert_blocks32<false>(const char*, const char*, char*,
                                                 const charset_forms*);
template text_and_output convert_blocks32<true>(const char*, const char*, char*,
                                                const charset_forms*);
template text_and_output convert_blocks64<false>(const char*, const char*, char*,
                                                 const charset_forms*);
template text_and_output convert_blocks64<true>(const char*, const char*, char*,
                                                const charset_forms*);

size_t convert_utf8_text(const char* text, size_t n, char* out, const charset_forms* forms,
                         utf8_block blocks) {
  const char* p = text;
  const char* const end = text + n;
  char* o = out;
  if (n > 1) {
    if (blocks == utf8_block::character) {
      convert_run<true>(p, o, end, forms, blocks);
    } else {
      const text_and_output to = blocks == utf8_block::sixty_four ? convert_blocks64<true>(p, end, o, forms)
                                 : blocks == utf8_block::thirty_two ? convert_text32(p, end, o, forms)
                                                                     : convert_text16(p, end, o, forms);
      p = to.text;
      o = to.output;
    }
  }
  // Both stop before the last byte at the latest.
  if (p < end) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      o += utf8_char_to_set(p, end, forms, o).written;
    } else {
      *o++ = *p;
    }
  }
  return static_cast<size_t>(o - out);
}

}  // namespace qv
