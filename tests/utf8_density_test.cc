// SPDX-License-Identifier: Apache-2.0
// A stretch of UTF-8 text converted in every block width the processor has
// gives the bytes of a character at a time, wherever its characters beyond
// ASCII thin out or crowd together: the text between sparse ones is copied
// and each converted alone, a crowd of them turns the rest of the stretch
// over to the blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/utf8_blocks.h"
#include "printer/charset.h"

namespace {

// Characters of every kind the conversion tells apart: two- and three-byte
// ones with forms of one byte, forms longer than their sequence ("1/2",
// "(c)"), a three-byte one below U+1000, a four-byte one, and broken
// sequences (a lead without its continuation, a stray continuation).
const char* const characters[] = {"\xc3\xa9", "\xe2\x80\x99", "\xc2\xbd", "\xc2\xa9",
                                  "\xe2\x80\xa6", "\xe0\xa4\x85", "\xf0\x9f\x99\x82", "\xc3",
                                  "\xe2\x80", "\x80", "\xe1\xba\xbf", "\xce\xb1"};

std::string converted(const std::string& text, size_t n, qv::utf8_block way,
                      const qv::charset_forms* forms) {
  std::string out(qv::utf8_growth_limit(n) + 64, '\0');
  out.resize(qv::convert_utf8_text(text.data(), n, out.data(), forms, way));
  return out;
}

// Letters with a character after each gap of `gaps`, the characters in turn.
std::string spaced(const std::vector<size_t>& gaps, size_t& next_character) {
  std::string text;
  for (const size_t gap : gaps) {
    for (size_t i = 0; i < gap; ++i) text += static_cast<char>('a' + (text.size() + i) % 26);
    text += characters[next_character++ % std::size(characters)];
  }
  return text;
}

TEST(Utf8Density, EveryWidthConvertsSparseAndCrowdedTextAlike) {
  struct shape {
    const char* name;
    std::vector<size_t> gaps;  // letters before each character
  };
  // Sparse gaps on both sides of a copy of 64 bytes, crowds a character
  // short of turning to the blocks, just turning, and long, and crowds that
  // a gap too wide breaks up.
  const std::vector<size_t> sparse = {17, 63, 64, 65, 16, 130, 40, 127, 128, 0, 200};
  const shape shapes[] = {
      {"sparse", sparse},
      {"a crowd of seven", {70, 1, 1, 15, 0, 3, 2, 9, 80, 40}},
      {"a crowd of eight", {70, 1, 1, 15, 0, 3, 2, 9, 1, 80, 40}},
      {"a long crowd", {70, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0, 1, 70}},
      {"crowds broken by a gap of sixteen", {5, 5, 5, 5, 16, 5, 5, 5, 5, 16, 5, 5, 5, 5, 5, 16}},
      {"crowded from the start", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 100, 30}},
  };
  size_t next_character = 0;
  for (const shape& s : shapes) {
    // The shape three times over, each time after a different start, so
    // that its characters stand at other places of the copies and blocks.
    std::string text;
    for (size_t start = 0; start < 3; ++start) {
      text += std::string(start * 21 + 1, 'x') + spaced(s.gaps, next_character);
    }
    const std::string tail = spaced(sparse, next_character);
    text += tail;
    const std::string readable = text + "\xc3\xa9\xe2\x80\x99" + std::string(64, '\xc3');
    for (const qv::charset_id set : {qv::charset_id::cp437, qv::charset_id::roman8}) {
      const qv::charset_forms* forms = qv::forms_of(set);
      // Every end of the text, so that the window's end cuts copies,
      // characters and crowds at every place.
      for (size_t n = 1; n <= text.size(); ++n) {
        const std::string expected = converted(readable, n, qv::utf8_block::character, forms);
        for (const qv::utf8_block way :
             {qv::utf8_block::sixteen, qv::utf8_block::thirty_two, qv::utf8_block::sixty_four}) {
          if (way > qv::widest_utf8_block()) continue;
          ASSERT_EQ(converted(readable, n, way, forms), expected)
              << s.name << ", the first " << n << " bytes, blocks of " << static_cast<int>(way);
        }
      }
    }
  }
}

}  // namespace
