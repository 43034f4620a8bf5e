// SPDX-License-Identifier: Apache-2.0
// UTF-8 input on printers with one-byte character sets.
//
// With QV_INPUT=utf-8 every printed file is decoded as UTF-8 and each
// character is written as one byte of the family's set: code page 437 for
// the Epson and IBM Proprinter families, Roman-8 for the HP LaserJet. A
// character the set lacks becomes its plain form ("-" for a dash, the
// letter alone for a letter with a mark the set lacks) or "?"; a byte that
// is not part of valid UTF-8 becomes one "?". Bytes below 0x80 pass as
// they are, so TAB, CR, LF, FF, SUB and NUL keep their meaning, and every
// byte written is one printed column.
#pragma once

#include <cstddef>
#include <cstdint>

#include "printer/family.h"

namespace qv {

enum class input_encoding { bytes, utf8 };

// Writes the n bytes of `src` in the set `set` into `dst`, which
// needs 3 * n + 1 bytes, and puts a NUL after them. Returns the length.
size_t utf8_to_printer(const char* src, size_t n, charset_id set, char* dst);

// The length of the longest prefix of the n bytes of `src` that does not end
// inside a sequence that more bytes could complete.
size_t utf8_whole_prefix(const char* src, size_t n);

// Writes the n bytes of `src` as valid UTF-8 into `dst` (3 * n + 1 bytes),
// each bad byte as "?", and NUL after. Returns the length; *characters gets
// the count of characters, the columns a terminal gives them.
size_t utf8_clean(const char* src, size_t n, char* dst, size_t* characters);

// The forms of the code points below form_table_end in one set, for
// converting text on the way: form[cp] holds the bytes utf8_to_printer
// writes for cp, at most three, the first in the low byte, their count in
// bits 24 and 25, and bit 31 set. Entries below 0x80 are not used.
// pair_form[w & 0x3F1F], where w is a two-byte sequence read as a
// little-endian number, holds the sequence's form when that is at most two
// bytes (the first in the low byte, 0 past its end), and 0xFFFF when it is
// longer; pair_form_by_code[cp] the same for the code point cp of
// such a sequence, in four bytes, for lookups by gathers.
// latin[k][cp - 0x80] holds byte k of the form of a code point from U+0080
// to U+017F, and punctuation[k][cp - 0x2000] that of one from U+2000 to
// U+203F, when the form is at least one byte and no longer than the
// character's UTF-8 sequence (two bytes, three), and 0 past its end; the
// first byte is 0 for the other forms. Tables of 64-byte rows, for lookups
// in registers.
inline constexpr uint32_t form_table_end = 0x4000;
struct charset_forms {
  charset_id set;
  uint32_t form[form_table_end];
  uint16_t pair_form[0x4000];
  alignas(64) uint32_t pair_form_by_code[0x800];
  alignas(64) uint8_t latin[2][256];
  alignas(64) uint8_t punctuation[3][64];
};
// How much UTF-8 text the line layout converts at a time: a character, or
// blocks on processors with the instructions for them: SSSE3 (sixteen, the
// width of its registers), AVX2 (thirty-two) or AVX-512 (sixty-four). Every
// way writes the same bytes.
enum class utf8_block : uint8_t { character = 0, sixteen = 16, thirty_two = 32, sixty_four = 64 };

// The table of `set`, built on the first call.
const charset_forms* forms_of(charset_id set);

// One character converted: the bytes taken from the text, those written.
struct char_converted {
  uint32_t taken;
  uint32_t written;
};
// Converts the character that starts at `p` (p < end, *p >= 0x80) as
// utf8_to_printer does: writes its form, at most three bytes, at `out`, and
// takes its sequence, or only the byte at `p`, written as "?", when that
// byte does not start a valid sequence that ends by `end`. `out` must have
// room for 4 bytes.
char_converted utf8_char_to_set(const char* p, const char* end, const charset_forms* forms,
                                char* out);

}  // namespace qv
