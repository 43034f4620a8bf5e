// SPDX-License-Identifier: Apache-2.0
// UTF-8 text converted into a printer's one-byte set on the way, in blocks
// of sixty-four bytes with the AVX-512 byte permutes and compression, of
// thirty-two with AVX2 or with SSSE3 (in registers of sixteen), or a
// character at a time: every way writes the bytes that utf8_to_printer writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pages/scan.h"
#include "printer/charset.h"

namespace qv {

// The widest blocks this processor converts: sixty-four bytes with the
// AVX-512 byte permutes and compression, thirty-two with AVX2, the SSSE3
// blocks (utf8_block::sixteen, for the width of its registers), else one
// character at a time.
utf8_block widest_utf8_block();

// The blocks a run converts in: the widest this processor has, or
// narrower as QV_SIMD (`simd`, nullptr when unset) says, a diagnostic
// that can only lower the choice: "avx512" (sixty-four), "avx2"
// (thirty-two), "ssse3" (sixteen: SSSE3), "none" (a character at a time). Any
// other value leaves the widest.
utf8_block utf8_blocks_for(const char* simd);

// Converts the character that starts at `p` (*p >= 0x80, before the
// window's last byte) as utf8_to_printer does and moves both on.
inline void convert_character(const char*& p, char*& o, const char* window_end,
                              const charset_forms* forms) {
  // Two-byte characters, and three-byte ones below form_table_end, take
  // their form from the table.
  const unsigned c0 = static_cast<unsigned char>(p[0]);
  const unsigned c1 = static_cast<unsigned char>(p[1]);
  unsigned cp = 0, taken = 0;
  if (c0 - 0xC2 < 0xE0 - 0xC2 && (c1 & 0xC0) == 0x80) {
    cp = (c0 & 0x1F) << 6 | (c1 & 0x3F);
    taken = 2;
  } else if (c0 - 0xE0 < 4 && (c1 & 0xC0) == 0x80 && (c0 > 0xE0 || c1 >= 0xA0) &&
             window_end - p > 2 && (static_cast<unsigned char>(p[2]) & 0xC0) == 0x80) {
    cp = (c0 & 0x0F) << 12 | (c1 & 0x3F) << 6 | (static_cast<unsigned char>(p[2]) & 0x3F);
    taken = cp < form_table_end ? 3 : 0;
  }
  if (taken) {
    const uint32_t f = forms->form[cp];
    std::memcpy(o, &f, 4);
    o += f >> 24 & 3;
    p += taken;
    return;
  }
  const char_converted c = utf8_char_to_set(p, window_end, forms, o);
  p += c.taken;
  o += c.written;
}

// Where a conversion stopped, in the text and in the output.
struct text_and_output {
  const char* text;
  char* output;
};

// Converts the text from `p` on, thirty-two bytes at a time in two SSSE3
// registers of sixteen, where each byte of a block is text (14 to 0x7F;
// any byte below 0x80 when controls_are_text), or belongs to a two-byte
// sequence or a three-byte one of U+1000 to U+3FFF whose form is no longer
// than the sequence: each form's bytes take the places of its sequence's,
// then the places left over are dropped. Any other character is converted
// alone. Stops before the window's last byte and, unless
// controls_are_text, before a control byte; returns where it stopped in
// the text and in the output, which starts at `o`. Reads up to 64 bytes
// past the window and writes up to 64 past the output.
template <bool controls_are_text>
__attribute__((target("ssse3,popcnt"))) text_and_output convert_blocks16(
    const char* p, const char* window_end, char* o, const charset_forms* forms);

// The same with AVX2.
template <bool controls_are_text>
__attribute__((target("avx2,popcnt,bmi"))) text_and_output convert_blocks32(
    const char* p, const char* window_end, char* o, const charset_forms* forms);

// Converts the text from `p` on as convert_blocks16 does, sixty-four bytes
// at a time, where each byte of a block is text or belongs to a two-byte
// sequence of U+0080 to U+017F or a three-byte one of U+2000 to U+203F
// whose form fits in the sequence's bytes. The form's bytes take the
// places of the sequence's, then the places left over and the bytes of
// the other continuation lanes are dropped.
template <bool controls_are_text>
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi"))) text_and_output
convert_blocks64(const char* p, const char* window_end, char* o, const charset_forms* forms);

// Converts the text from `p` (before the window's last byte) on, in
// the SSSE3 or the AVX2 blocks (convert_blocks16, convert_blocks32) or
// a character at a time as `blocks` says (not sixty_four), up to the byte
// before the window's end
// or, unless controls_are_text, the next control byte; moves both on.
// Inlined always: the line layout's loop keeps its registers across it.
template <bool controls_are_text>
[[gnu::always_inline]] inline void convert_run(const char*& p, char*& o, const char* window_end,
                                               const charset_forms* forms, utf8_block blocks) {
  const char* const run_end = window_end - 1;  // a sequence's second byte lies inside
  do {
    if (blocks != utf8_block::character) {
      const text_and_output to = blocks == utf8_block::thirty_two
                                     ? convert_blocks32<controls_are_text>(p, window_end, o, forms)
                                     : convert_blocks16<controls_are_text>(p, window_end, o, forms);
      p = to.text;
      o = to.output;
      if (p >= run_end) return;
    }
    const unsigned c0 = static_cast<unsigned char>(p[0]);
    if (c0 < 0x80) {
      // Bytes below 0x80 up to the next upper byte or control byte, sixteen
      // at a time.
      const __m128i v = load16(p);
      store16(o, v);
      const size_t left = static_cast<size_t>(window_end - p);
      unsigned special =
          controls_are_text ? static_cast<unsigned>(_mm_movemask_epi8(v)) : low_controls_or_high(v);
      if (left < 16) special |= 1u << left;
      const unsigned k = special ? static_cast<unsigned>(__builtin_ctz(special)) : 16;
      if (k == 0) return;  // a control byte
      p += k;
      o += k;
      continue;
    }
    convert_character(p, o, window_end, forms);
  } while (p < run_end);
}

// Converts the n bytes of UTF-8 text at `text` into the set of `forms` at
// `out` as a line's characters are converted, every byte below 0x80
// written as it is, in blocks of `blocks` bytes or a character at a time.
// In blocks of thirty-two or sixteen the way goes by the text's density:
// sparse text is copied up to each character beyond ASCII, which is
// converted alone, until such characters come close together eight times
// in a row; the rest goes in blocks.
// A character is converted alike wherever it stands between two LFs,
// since no sequence spans an LF, so text converted whole lines at a time
// can be laid out as bytes. Returns the count written: at most
// utf8_growth_limit(n), no form being longer than one and a half times its
// sequence. `out` must have room for 64 bytes more; `text` must be
// readable for 64 bytes past its end.
inline constexpr size_t utf8_growth_limit(size_t n) { return n + n / 2; }
size_t convert_utf8_text(const char* text, size_t n, char* out, const charset_forms* forms,
                         utf8_block blocks);

}  // namespace qv
