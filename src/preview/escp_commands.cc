// SPDX-License-Identifier: Apache-2.0
#include "preview/escp_commands.h"

#include <algorithm>
#include <string_view>

namespace qv::preview {

namespace {

// Works out how many bytes an escape sequence takes, from its ESC to the end of its data.
// escape_extent picks the command table by the family's language, and both tables read parameters
// through a lookup that yields 0 past the end, so a partial sequence still gets a length.
// escape_length then cuts that length to the bytes present. image_column_width stands apart and
// only maps image commands to column widths.
unsigned at(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
}

// nL nH at s[i], s[i+1], then that many items of `per` bytes.
std::size_t counted(std::string_view s, std::size_t i, std::size_t per) {
  // The leading 2 is the count bytes themselves: 44 and 1 with 3 bytes per item give 2 + 300 * 3 =
  // 902.
  return 2 + (at(s, i) + 256u * at(s, i + 1)) * per;
}

// Values in rising order from s[i]; the byte that ends the list is part of it.
// A list that s ends inside counts one byte more than s holds of it.
std::size_t list(std::string_view s, std::size_t i, int most) {
  const std::size_t from = i;
  unsigned prev = 0;
  int n = 0;
  for (; i < s.size() && n < most; ++n) {
    const unsigned v = at(s, i++);
    // i has already moved past v, so the ending byte is counted: 5 10 0 and 5 10 7 both give 3.
    if (v == 0 || v <= prev) return i - from;
    prev = v;
  }
  // A full list has no ending byte to count. If s ran out first, the extra byte tells the caller
  // that more is to come.
  return i - from + (n < most ? 1 : 0);
}

// Bytes per column of ESC * m on a 9-pin printer (1), with the 24-pin modes
// that the same code may carry.
std::size_t star_bytes(unsigned m) {
  // The higher limit goes first, since 64 and up would also pass the test for 32.
  if (m >= 64) return 6;
  if (m >= 32) return 3;
  return 1;
}

std::size_t epson(std::string_view s, std::size_t p) {
  const unsigned c = at(s, p + 1);
  switch (c) {
    case ' ':
    case '!':
    case '%':
    case '-':
    case '/':
    case '3':
    case 'A':
    case 'I':
    case 'J':
    case 'N':
    case 'Q':
    case 'R':
    case 'S':
    case 'U':
    case 'W':
    case 'a':
    case 'h':
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'w':
    case 'x':
    case 0x19:
      return 3;
    case 'C':
      // A zero parameter announces one more byte; a parameter not yet in s also reads as zero.
      return at(s, p + 2) == 0 ? 4 : 3;
    case '$':
    case '\\':
    case '?':
    case 'e':
    case 'f':
    case 'c':
      return 4;
    case ':':
    case 'X':
      return 5;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      return 2 + counted(s, p + 2, 1);
    case '*':
      // The mode byte sets the column size: mode 33 with a count of 10 gives 3 + 2 + 10 * 3 = 35.
      return 3 + counted(s, p + 3, star_bytes(at(s, p + 2)));
    case '^':
      return 3 + counted(s, p + 3, 2);
    case '(':
      return 3 + counted(s, p + 3, 1);
    case '&': {
      const unsigned first = at(s, p + 3), last = at(s, p + 4);
      // Codes 65 to 67 take 5 + 3 * 12 = 41 bytes. The test keeps the unsigned subtraction from
      // wrapping when last is below first.
      return 5 + (last >= first ? (last - first + 1) * 12u : 0u);
    }
    case 'B':
      return 2 + list(s, p + 2, 16);
    case 'D':
      return 2 + list(s, p + 2, 32);
    // One parameter byte comes before this list, so it starts a byte later than for B and D.
    case 'b':
      return 3 + list(s, p + 3, 16);
    default:
      return 2;
  }
}

std::size_t proprinter(std::string_view s, std::size_t p) {
  const unsigned c = at(s, p + 1);
  switch (c) {
    case '-':
    case '3':
    case 'A':
    case 'J':
    case 'N':
    case 'P':
    case 'Q':
    case 'S':
    case 'U':
    case 'W':
    case '_':
    case '5':
    case 'I':
    case '^':
    case 'r':
      return 3;
    case 'C':
      return at(s, p + 2) == 0 ? 4 : 3;
    case 'X':
    case 'd':
      return 4;
    case '%':
      return at(s, p + 2) == '5' || at(s, p + 2) == '9' ? 4 : 3;
    case '\\':
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
    case '=':
      return 2 + counted(s, p + 2, 1);
    case '[':
      return 3 + counted(s, p + 3, 1);
    case 'B':
      return 2 + list(s, p + 2, 64);
    case 'D':
      return 2 + list(s, p + 2, 32);
    default:
      return 2;
  }
}

}  // namespace

std::size_t escape_extent(family fam, std::string_view s, std::size_t pos) {
  // With the ESC as the last byte of s, 2 is one more than s holds, which marks the sequence as
  // unfinished.
  if (pos + 1 >= s.size()) return 2;
  return qv::family_of(fam).language == printer_language::proprinter ? proprinter(s, pos)
                                                                     : epson(s, pos);
}

std::size_t escape_length(family fam, std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  return std::min(escape_extent(fam, s, pos), s.size() - pos);
}

int image_column_width(unsigned char command, unsigned char mode) {
  switch (command) {
    case 'K':
      return 12;  // 60 dots per inch
    case 'L':
    case 'Y':
      return 6;
    case 'Z':
      return 3;
    case '*': {
      // Indexed by modes 0 to 7; 720 divided by the entry is the density, so 9 means 80 dots per
      // inch.
      static constexpr int widths[8] = {12, 6, 6, 3, 9, 10, 8, 5};
      if (mode < 8) return widths[mode];
      if (mode == 32 || mode == 38) return 12;
      if (mode == 33 || mode == 71) return 6;
      if (mode == 39) return 8;
      return 4;  // 180 dots per inch
    }
    default:
      return 0;
  }
}

}  // namespace qv::preview
