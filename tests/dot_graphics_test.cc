// SPDX-License-Identifier: Apache-2.0
// The dot-matrix bit images: bands of eight lines turned into pin columns,
// the passes and feeds each command set writes, and the form lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/dot_bands.h"
#include "graphics/escp_graphics.h"
#include "graphics/proprinter_graphics.h"

namespace qv::graphics {
namespace {

using bytes = std::string;

// A line of `width` dots with the given dots black.
std::vector<std::uint8_t> line(std::size_t width, std::vector<std::size_t> dots) {
  // Rounded up to whole bytes: 10 dots take 2 bytes, which leaves 6 spare bits at the end.
  std::vector<std::uint8_t> l((width + 7) / 8, 0);
  // The leftmost dot is the highest bit, so dot 9 is 0x40 in byte 1. A dot may lie past the width
  // but must stay within the last byte; the row with width 5 sets dots 5 and 7 that way.
  for (std::size_t d : dots) l[d / 8] |= static_cast<std::uint8_t>(0x80u >> (d % 8));
  return l;
}

TEST(BandColumns, PinsFollowTheLinesAndTheLastDotEndsTheBand) {
  struct row {
    const char* name;
    std::size_t width;
    std::vector<std::vector<std::size_t>> lines;  // dots of each line
    std::vector<std::uint8_t> columns;
    std::size_t used;
  };
  const row rows[] = {
      {"blank band", 4, {{}, {}, {}}, {0, 0, 0, 0}, 0},
      {"first line is the top pin", 3, {{0}}, {0x80, 0, 0}, 1},
      {"eighth line is the bottom pin",
       10,
       {{}, {}, {}, {}, {}, {}, {}, {9}},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       10},
      {"a column of all eight", 2, {{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}}, {0, 0xFF}, 2},
      {"bits past the width are no dots", 5, {{2, 5, 7}}, {0, 0, 0x80, 0, 0}, 3},
      {"second byte of a line", 12, {{}, {8, 11}}, {0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0x40}, 12},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::vector<std::uint8_t>> lines;
    std::vector<const std::uint8_t*> pointers;
    for (const auto& dots : r.lines) lines.push_back(line(r.width, dots));
    for (const auto& l : lines) pointers.push_back(l.data());
    // Filled with 0xAA so that a column left unwritten differs from a blank one.
    std::vector<std::uint8_t> columns(r.width, 0xAA);
    EXPECT_EQ(
        band_columns(pointers.data(), static_cast<int>(pointers.size()), r.width, columns.data()),
        r.used);
    EXPECT_EQ(columns, r.columns);
  }
}

// A page of 10-dot lines: a blank band, a band with a diagonal of the first
// three lines, two blank bands, a band of one dot in the last column on its
// last line, and three lines of a last band with a dot in column 1.
std::vector<std::vector<std::uint8_t>> fixture_page() {
  std::vector<std::vector<std::uint8_t>> page;
  for (int i = 0; i < 8; ++i) page.push_back(line(10, {}));
  page.push_back(line(10, {0}));
  page.push_back(line(10, {1}));
  page.push_back(line(10, {2}));
  // Five lines complete the diagonal's band and sixteen make the two blank bands.
  for (int i = 0; i < 5 + 16; ++i) page.push_back(line(10, {}));
  for (int i = 0; i < 7; ++i) page.push_back(line(10, {}));
  page.push_back(line(10, {9}));
  page.push_back(line(10, {}));
  page.push_back(line(10, {1}));
  page.push_back(line(10, {}));
  return page;
}

// Runs a page through the start, line and end calls in the order they need. The end call matters
// for a page whose length is no multiple of eight, since its last band is still incomplete after
// the last line.
bytes print(dot_language language, const std::vector<std::vector<std::uint8_t>>& lines,
            std::size_t width) {
  dot_page page;
  bytes out;
  dot_page_start(page, language, width);
  for (const auto& l : lines) dot_page_line(page, l.data(), out);
  dot_page_end(page, out);
  return out;
}

TEST(DotPage, EpsonPrintsBandsWithEscStarOneAndFeedsOverBlankOnes) {
  // ESC J feeds in 1/216 inch and a band is 24 of these, 0x18. The 0x48 is 72: the diagonal's own
  // band and the two blank ones after it. ESC * 1 is followed by the column count, low byte first,
  // and the columns stop at the last black one. The lengths are given because the strings contain
  // null bytes.
  const bytes expected = bytes("\x1bJ\x18", 3) +                                    // blank band
                         bytes("\x1b*\x01\x03\x00\x80\x40\x20\r", 9) +              // diagonal
                         bytes("\x1bJ\x48", 3) +                                    // 3 bands on
                         bytes("\x1b*\x01\x0a\x00", 5) + bytes(9, '\0') + "\x01\r"  // last column
                         + bytes("\x1bJ\x18", 3) + bytes("\x1b*\x01\x02\x00\x00\x40\r", 8);
  EXPECT_EQ(print(escp_language, fixture_page(), 10), expected);
}

TEST(DotPage, ProprinterPrintsBandsWithEscLAndFeedsByLineSpacing) {
  // The same distances as for Epson, but ESC 3 sets the line spacing and the line feed after it
  // does the moving. ESC L has no mode byte, so each pass is one byte shorter.
  const bytes expected = bytes("\x1b\x33\x18\n", 4) + bytes("\x1bL\x03\x00\x80\x40\x20\r", 8) +
                         bytes("\x1b\x33\x48\n", 4) + bytes("\x1bL\x0a\x00", 4) + bytes(9, '\0') +
                         "\x01\r" + bytes("\x1b\x33\x18\n", 4) +
                         bytes("\x1bL\x02\x00\x00\x40\r", 7);
  EXPECT_EQ(print(proprinter_language, fixture_page(), 10), expected);
}

TEST(DotPage, LongFeedsAreSplitAndNothingFollowsTheLastPass) {
  std::vector<std::vector<std::uint8_t>> lines(11 * 8, line(3, {}));  // 264/216 inch of blank
  lines.push_back(line(3, {0}));
  lines.resize(lines.size() + 40, line(3, {}));  // blank to the page's end
  // Eleven blank bands are 264 units, more than the one byte of a feed holds, so they go out as
  // 255 and 9. The 40 blank lines after the dot add nothing.
  EXPECT_EQ(print(escp_language, lines, 3), bytes("\x1bJ\xff\x1bJ\x09\x1b*\x01\x01\x00\x80\r", 13));
  EXPECT_EQ(print(proprinter_language, lines, 3),
            bytes("\x1b\x33\xff\n\x1b\x33\x09\n\x1bL\x01\x00\x80\r", 14));
  // A page without a dot writes nothing at all, not even a feed.
  EXPECT_EQ(print(escp_language, std::vector<std::vector<std::uint8_t>>(30, line(3, {})), 3), "");
}

TEST(DotPage, ManyColumnsCountInTwoBytes) {
  std::vector<std::vector<std::uint8_t>> lines{line(960, {959})};
  const bytes out = print(escp_language, lines, 960);
  ASSERT_EQ(out.size(), 5u + 960 + 1);
  // 960 is 0x03C0, sent as C0 03.
  EXPECT_EQ(out.substr(0, 5), bytes("\x1b*\x01\xc0\x03", 5));
  EXPECT_EQ(out[5 + 959], '\x80');
}

// Whole inches go out as ESC C 0 and the inches. Other lengths become a spacing, set by ESC 3,
// times a number of lines, set by ESC C. 2526 is 2 x 3 x 421, so no two one-byte numbers give it,
// and 25 x 101 misses it by one unit. 700 has several exact products, such as 10 x 70; the test
// holds the code to 7 x 100.
TEST(FormLength, WholeInchesByInchesElseTheNearestLinesOfASpacing) {
  struct row {
    const char* name;
    int length;  // 1/216 inch
    bytes expected;
  };
  const row rows[] = {
      {"11 inches", 11 * 216, bytes("\x1b\x43\x00\x0b", 4)},
      {"12 inches", 12 * 216, bytes("\x1b\x43\x00\x0c", 4)},
      {"A4, 297 mm", 2526, bytes("\x1b\x33\x19\x1b\x43\x65", 6)},  // 25 * 101 = 2525
      {"a spacing times lines exactly", 7 * 100, bytes("\x1b\x33\x07\x1b\x43\x64", 6)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    bytes out;
    form_length(r.length, out);
    EXPECT_EQ(out, r.expected);
  }
}

TEST(JobStart, EpsonResetsFirstAndTheProprinterSetsOnlyItsForm) {
  bytes epson, ibm;
  escp_job_start(11 * 216, epson);
  proprinter_job_start(12 * 216, ibm);
  // The reset must come before the form length, because ESC @ would put the length back to its
  // default.
  EXPECT_EQ(epson, bytes("\x1b@\x1b\x43\x00\x0b", 6));
  EXPECT_EQ(ibm, bytes("\x1b\x43\x00\x0c", 4));
}

}  // namespace
}  // namespace qv::graphics
