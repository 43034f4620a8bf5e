// SPDX-License-Identifier: Apache-2.0
// PCL raster: the two compressions byte for byte, and a page's rows with
// the choice of mode, the moves over blank rows and the logical page's crop.
#include "graphics/pcl_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::graphics {
namespace {

using row_bytes = std::vector<std::uint8_t>;

// A control byte n up to 0x7F announces n + 1 literal bytes; one above 0x80 repeats the next byte
// 257 - n times. So 0xFE, 5 is three fives (257 - 254) and 0x81 starts the longest run, 128. A
// pair that follows literals stays among them: splitting the literal for it cannot shorten the
// output and may add a control byte.
TEST(PackBits, RunsOfTwoOrMoreRepeatAndTheRestGoLiteral) {
  struct row {
    const char* name;
    row_bytes in, out;
  };
  // The values 0 to 128 have no equal neighbours, so the length limit alone splits them: 0x7F and
  // 128 bytes, then 0x00 and the last value, 128.
  row_bytes distinct129(129), literal129{0x7F};
  for (int i = 0; i < 129; ++i) distinct129[i] = static_cast<std::uint8_t>(i);
  literal129.insert(literal129.end(), distinct129.begin(), distinct129.begin() + 128);
  literal129.insert(literal129.end(), {0x00, 128});
  const row rows[] = {
      {"empty", {}, {}},
      {"one byte", {0xAA}, {0x00, 0xAA}},
      {"a run", {5, 5, 5}, {0xFE, 5}},
      {"literals", {1, 2, 3}, {0x02, 1, 2, 3}},
      {"literal, run, literal", {1, 2, 2, 2, 3}, {0x00, 1, 0xFE, 2, 0x00, 3}},
      {"a pair stays in the literal", {1, 2, 3, 4, 4}, {0x04, 1, 2, 3, 4, 4}},
      {"a pair starting a piece repeats", {4, 4, 1, 2}, {0xFF, 4, 0x01, 1, 2}},
      {"pairs between singles never grow past a byte in 128",
       {1, 2, 2, 3, 4, 4, 5, 6, 6},
       {0x08, 1, 2, 2, 3, 4, 4, 5, 6, 6}},
      {"a run of 130 is 128 and 2", row_bytes(130, 7), {0x81, 7, 0xFF, 7}},
      {"129 literals are 128 and 1", distinct129, literal129},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Sized for the worst case, one control byte for each started block of 128 literals: 129 bytes
    // get 129 + 1 + 2 = 132, of which 131 are used.
    row_bytes out(r.in.size() + r.in.size() / 128 + 2);
    out.resize(pack_bits(r.in.data(), r.in.size(), out.data()));
    EXPECT_EQ(out, r.out);
  }
}

// The command byte holds the count less one in its top three bits and the offset in the low five.
// An offset field of 31 means more bytes follow, to be added up until one is below 255: 40 is 31 +
// 9, and 286 is 31 + 255 + 0, so the closing zero cannot be left out.
TEST(DeltaRow, ReplacementsOfUpToEightBytesAtOffsetsFromTheLastOne) {
  struct row {
    const char* name;
    // Each value must differ from zero, or the byte would equal the seed and not count as a
    // change.
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;  // of a zero seed of 300
    row_bytes out;
  };
  const row rows[] = {
      {"alike", {}, {}},
      {"first byte", {{0, 9}}, {0x00, 9}},
      {"offset counts from after the last", {{2, 7}, {5, 8}}, {0x02, 7, 0x02, 8}},
      {"nine bytes are eight and one",
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}},
       {0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 9}},
      {"offset 30 in the command", {{30, 1}}, {0x1E, 1}},
      {"offset 31 takes a byte more", {{31, 1}}, {0x1F, 0, 1}},
      {"offset 40", {{40, 1}}, {0x1F, 9, 1}},
      {"offset 286 ends with a zero", {{286, 1}}, {0x1F, 0xFF, 0, 1}},
      {"two bytes, then a gap", {{0, 1}, {1, 1}, {4, 2}}, {0x20, 1, 1, 0x02, 2}},
  };
  const row_bytes seed(300, 0);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    row_bytes in = seed;
    for (auto [at, value] : r.changes) in[at] = value;
    row_bytes out(2 * in.size() + 4);
    out.resize(delta_row(in.data(), seed.data(), in.size(), out.data()));
    EXPECT_EQ(out, r.out);
  }
}

std::string text(const row_bytes& b) { return std::string(b.begin(), b.end()); }

// A sheet line of 136 dots whose dots from dot 3 on are `row`'s bits.
row_bytes sheet_line(const row_bytes& row) {
  row_bytes line(17, 0);
  // Moving by three dots spreads a row byte over two line bytes: 0x80 in row[0] becomes 0x10 in
  // line[0]. A row may hold 16 bytes at most, whose last dot lands on 130 of 0 to 135.
  for (std::size_t d = 0; d < row.size() * 8; ++d)
    if (row[d / 8] & (0x80u >> (d % 8))) line[(d + 3) / 8] |= 0x80u >> ((d + 3) % 8);
  return line;
}

TEST(PclPage, RowsTakeTheShorterModeAndBlankRowsAMove) {
  // The 3 matches the shift in sheet_line, and 128 dots make rows of 16 bytes.
  const pcl_sheet sheet{2, 3, 128};
  row_bytes a(16);
  // No two neighbours are equal, so PackBits finds no run, and no byte is zero, so a delta against
  // a blank row must replace all 16.
  for (int i = 0; i < 16; ++i) a[i] = static_cast<std::uint8_t>(16 * i + 1);
  row_bytes b = a;
  b[9] = 0x5A;
  const row_bytes blank(16, 0);
  row_bytes d = sheet_line(a);
  d[16] |= 0x10;  // dot 131, past the logical page

  std::string out;
  pcl_page page;
  pcl_page_start(page, sheet, 136, out);
  // The page carries the previous row, the mode and the pending blank rows from call to call, so
  // the order of the lines decides the output.
  for (const row_bytes& line : {sheet_line(blank), sheet_line(a), sheet_line(b), sheet_line(b),
                                sheet_line(blank), sheet_line(blank), d, sheet_line(blank)})
    pcl_page_line(page, line.data(), out);
  pcl_page_end(page, out);

  // Row `d` takes 18 bytes as a delta and 17 as PackBits, yet mode 3 stays, since going back would
  // cost the five bytes of another mode command. The last blank row leaves no move, as nothing is
  // printed after it.
  const std::string expected =
      "\x1b*t300R\x1b*p0x0Y\x1b*r1A"
      "\x1b*b1Y\x1b*b2M\x1b*b17W\x0f" +
      text(a) +                                          // after a blank row, PackBits
      "\x1b*b3M\x1b*b2W" + std::string("\x09\x5a", 2) +  // one byte changed
      "\x1b*b0W"                                         // the same row again
      "\x1b*b2Y\x1b*b18W\xe0" +
      text(row_bytes(a.begin(), a.begin() + 8)) + "\xe0" +
      text(row_bytes(a.begin() + 8, a.end())) +  // against a cleared row
      "\x1b*rB\f";
  EXPECT_EQ(out, expected);
}

TEST(PclPage, JobAndPageSizes) {
  std::string letter, a4, end;
  pcl_job_start(pcl_letter, letter);
  pcl_job_start(pcl_a4, a4);
  pcl_job_end(end);
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x1b
  // escape.
  EXPECT_EQ(letter,
            "\x1b"
            "E\x1b&l2A\x1b&l0E");
  EXPECT_EQ(a4,
            "\x1b"
            "E\x1b&l26A\x1b&l0E");
  EXPECT_EQ(end,
            "\x1b"
            "E");
}

TEST(PclPage, ALineNarrowerThanTheLogicalPageKeepsItsWidth) {
  std::string out;
  pcl_page page;
  // The sheet is 95 dots wide and the logical page starts at dot 75, which leaves 20 dots to send;
  // the 96th dot of the line is padding.
  pcl_page_start(page, pcl_letter, 75 + 20, out);
  const row_bytes line(12, 0xFF);  // 96 dots, all black
  out.clear();
  // A delta against a blank row would take four bytes too (0x40, 0xff, 0xff, 0xf0), so this also
  // pins that a tie goes to PackBits. The explicit length of 14 keeps the zero byte in the
  // expected string.
  pcl_page_line(page, line.data(), out);
  // 20 dots: two bytes of black (a run) and four bits (a literal).
  EXPECT_EQ(out, std::string("\x1b*b2M\x1b*b4W\xff\xff\x00\xf0", 14));
}

}  // namespace
}  // namespace qv::graphics
