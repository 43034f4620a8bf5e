// SPDX-License-Identifier: Apache-2.0
// Bit images in the preview: where the dot-matrix passes and the PCL raster
// rows land, how each PCL compression unpacks, and pages of the graphics
// encoders read back dot for dot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/raster_language.h"
#include "preview/interpret.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

using namespace std::string_literals;

using dot_set = std::set<std::pair<long, long>>;  // (column, row) on a grid

// Every black dot of the sheet's images, on a grid of dpi_x by dpi_y from
// the sheet's corner; a dot not on the grid fails the test.
dot_set dots(const sheet& s, double dpi_x, double dpi_y) {
  dot_set out;
  for (const dot_image& im : s.images)
    for (std::size_t r = 0; r < im.rows; ++r)
      for (std::size_t c = 0; c < im.width; ++c) {
        if (!im.dot(c, r)) continue;
        const double x = (im.x + c * im.dot_width) * dpi_x,
                     y = (im.top + r * im.dot_height) * dpi_y;
        EXPECT_NEAR(x, std::lround(x), 1e-6);
        EXPECT_NEAR(y, std::lround(y), 1e-6);
        out.emplace(std::lround(x), std::lround(y));
      }
  return out;
}

const sheet& only_sheet(const layout& l) {
  EXPECT_EQ(l.sheets.size(), 1u);
  static const sheet none;
  return l.sheets.empty() ? none : l.sheets[0];
}

TEST(DotMatrixImages, PassesLandAtTheHeadWithTheirPinsAtOneSeventySecond) {
  struct row {
    const char* name;
    family fam;
    std::string stream;
    double dpi_x;      // the grid of the expected dots
    dot_set expected;  // at dpi_x by 216
  };
  const row rows[] = {
      {"ESC * 1 at the top of form",
       family::epson,
       "\x1b*\x01\x02\x00\x80\x01"s,
       120,
       {{0, 0}, {1, 21}}},
      {"ESC * 0 after ESC J 10 and a space of 1/10 inch",
       family::epson,
       "\x1bJ\x0a \x1b*\x00\x01\x00\x40"s,
       60,
       {{6, 13}}},
      {"ESC K at 60 dpi", family::epson, "\x1bK\x02\x00\x00\xc0"s, 60, {{1, 0}, {1, 3}}},
      {"Proprinter ESC L after two feeds of ESC 3 24",
       family::ibm,
       "\x1b\x33\x18\n\n\x1bL\x01\x00\x20"s,
       120,
       {{0, 48 + 6}}},
      {"ESC ^ moves the head and draws nothing",
       family::epson,
       "\x1b^\x00\x02\x00\xff\xff\xff\xff\x1b*\x01\x01\x00\x80"s,
       120,
       {{4, 0}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(r.stream, r.fam, letter_paper);
    EXPECT_EQ(dots(only_sheet(l), r.dpi_x, 216), r.expected);
    EXPECT_TRUE(only_sheet(l).runs.empty());
  }
}

TEST(DotMatrixImages, ColumnsPastTheCarriageAreNotPrinted) {
  std::string stream("\x1b*\x01\xc2\x03", 5);  // 962 columns at 120 dpi: two past 8 inches
  stream += std::string(962, '\x80');
  const layout l = interpret(stream, family::epson, letter_paper);
  const dot_set d = dots(only_sheet(l), 120, 216);
  EXPECT_EQ(d.size(), 960u);
  EXPECT_EQ(d.rbegin()->first, 959);
}

TEST(PclRaster, EachCompressionUnpacksToTheSameRows) {
  const std::string start =
      "\x1b"
      "E\x1b&l0E\x1b*t300R\x1b*p0x0Y\x1b*r1A";
  struct row {
    const char* name;
    std::string body;
  };
  // Two rows: 0xF0 0x00 0x0F, then 0xF0 0xFF 0x0F.
  const row rows[] = {
      {"mode 0", "\x1b*b0M\x1b*b3W\xf0\x00\x0f\x1b*b3W\xf0\xff\x0f"s},
      {"mode 1",
       "\x1b*b1M\x1b*b6W\x00\xf0\x00\x00\x00\x0f"
       "\x1b*b6W\x00\xf0\x00\xff\x00\x0f"s},
      {"mode 2", "\x1b*b2M\x1b*b4W\x02\xf0\x00\x0f\x1b*b4W\x02\xf0\xff\x0f"s},
      {"mode 3", "\x1b*b3M\x1b*b4W\x00\xf0\x01\x0f\x1b*b2W\x01\xff"s},
  };
  dot_set expected;
  for (int c = 0; c < 4; ++c) expected.emplace(c, 0), expected.emplace(c, 1);
  for (int c = 20; c < 24; ++c) expected.emplace(c, 0), expected.emplace(c, 1);
  for (int c = 8; c < 16; ++c) expected.emplace(c, 1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(start + r.body + "\x1b*rB", family::hp, letter_paper);
    const sheet& s = only_sheet(l);
    dot_set d;
    for (auto [x, y] : dots(s, 300, 300)) d.emplace(x - 75, y);  // from the logical page's edge
    EXPECT_EQ(d, expected);
  }
}

TEST(PclRaster, StartOffsetResolutionAndSeedRow) {
  struct row {
    const char* name;
    std::string stream;
    double dpi;
    dot_set expected;  // from the sheet's corner, at dpi
  };
  const std::string reset =
      "\x1b"
      "E\x1b&l0E";
  const row rows[] = {
      {"r0A starts at the page's edge, r1A at the cursor",
       reset + "\x1b*p30x0Y\x1b*t300R\x1b*r0A\x1b*b1W\x80\x1b*rB\x1b*p30x300Y\x1b*r1A\x1b*b1W\x80",
       300,
       {{75, 0}, {105, 300}}},
      {"75 dpi by default, a dot of four", reset + "\x1b*p0Y\x1b*r1A\x1b*b1W\x40", 300, {{79, 0}}},
      {"Y offset moves down and clears the seed",
       reset +
           "\x1b*p0Y\x1b*t300R\x1b*r1A\x1b*b3M\x1b*b2W\x00\x80\x1b*b2Y\x1b*b0W\x1b*b2W\x00\x01"s,
       300,
       {{75, 0}, {82, 4}}},
      {"a row of mode 3 with nothing repeats the one before",
       reset + "\x1b*p0Y\x1b*t300R\x1b*r1A\x1b*b3M\x1b*b2W\x00\x80\x1b*b0W"s,
       300,
       {{75, 0}, {75, 1}}},
      {"top margin of half an inch when not cleared",
       "\x1b"
       "E\x1b*t300R\x1b*p0x0Y\x1b*r1A\x1b*b1W\x80",
       300,
       {{75, 150}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(r.stream, family::hp, letter_paper);
    EXPECT_EQ(dots(only_sheet(l), r.dpi, r.dpi), r.expected);
  }
}

// A page of random dots, sparse and dense bands and blank stretches, sent
// through a family's encoder and read back by the preview: every dot comes
// back where it was.
TEST(GraphicsRoundTrip, EveryEncodedDotIsReadBackInPlace) {
  for (family_id fam : {family_id::epson, family_id::ibm, family_id::hp}) {
    SCOPED_TRACE(family_name(fam));
    const graphics::raster_language& lang = graphics::raster_language_of(fam);
    const std::size_t width = lang.max_width, height = 3 * 72 + 5;
    // PCL drops what lies left and right of the logical page.
    const bool pcl = fam == family_id::hp;
    const std::size_t skip = pcl ? graphics::pcl_letter.offset : 0;
    const std::size_t end = pcl ? skip + graphics::pcl_letter.width : width;
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> lines(height, std::vector<std::uint8_t>((width + 7) / 8));
    dot_set expected;
    for (std::size_t r = 0; r < height; ++r) {
      const int band = static_cast<int>(r / 24) % 4;  // blank, sparse, dense, blank
      for (std::size_t c = 0; c < width; ++c) {
        const bool black = band == 1 ? random() % 50 == 0 : band == 2 && random() % 3 == 0;
        if (!black) continue;
        lines[r][c / 8] |= static_cast<std::uint8_t>(0x80u >> (c % 8));
        if (c >= skip && c < end) expected.emplace(c, r);
      }
    }
    graphics::raster_state state;
    std::string out;
    lang.job_start(state, {8.5, 11}, out);
    lang.page_start(state, width, out);
    for (const auto& l : lines) lang.page_line(state, l.data(), out);
    lang.page_end(state, out);
    lang.job_end(state, out);
    const layout l = interpret(out, fam, letter_paper);
    const sheet& s = only_sheet(l);
    EXPECT_EQ(dots(s, lang.dpi_x, lang.dpi_y), expected);
    EXPECT_TRUE(s.runs.empty());
  }
}

}  // namespace
}  // namespace qv::preview
