// SPDX-License-Identifier: Apache-2.0
// A sheet's bit images in the PDF: gathered onto one image per grid
// (preview/page_dots.h) with every dot where it was, and drawn as 1-bit
// stencils whose dots, read back with pdftoppm (poppler-utils), are the
// layout model's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "preview/page_dots.h"
#include "support.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

using namespace testing;

// A black dot: its top left corner in millionths of an inch and its size.
using dot_at = std::tuple<long, long, long, long>;

long micro(double inches) { return std::lround(inches * 1e6); }

void add_dots(const dot_image& im, std::set<dot_at>& out) {
  for (std::size_t r = 0; r < im.rows; ++r)
    for (std::size_t c = 0; c < im.width; ++c)
      if (im.dot(c, r))
        out.insert({micro(im.x + static_cast<double>(c) * im.dot_width),
                    micro(im.top + static_cast<double>(r) * im.dot_height), micro(im.dot_width),
                    micro(im.dot_height)});
}

dot_image random_image(double x, double top, double dot, std::size_t width, std::size_t rows,
                       std::mt19937& rng) {
  dot_image im;
  im.x = x;
  im.top = top;
  im.dot_width = dot;
  im.dot_height = dot;
  im.width = width;
  im.rows = rows;
  im.bits.resize(im.row_bytes() * rows);
  for (auto& b : im.bits) b = static_cast<std::uint8_t>(rng());
  // The model keeps nothing past a row's last dot.
  if (width % 8)
    for (std::size_t r = 0; r < rows; ++r)
      im.bits[(r + 1) * im.row_bytes() - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
  return im;
}

TEST(PageDots, ImagesOnOneGridBecomeOneWithTheSameDots) {
  std::mt19937 rng(7);
  const double dot = 1.0 / 300;
  std::vector<dot_image> images;
  // Blocks between blank rows, as a dithered picture's are, at any column:
  // overlapping, side by side, above one another.
  images.push_back(random_image(0.25, 1.0, dot, 1203, 40, rng));
  images.push_back(random_image(0.25, 1.0 + 43 * dot, dot, 1203, 17, rng));
  images.push_back(random_image(0.25 + 5 * dot, 1.0 + 50 * dot, dot, 77, 30, rng));
  images.push_back(random_image(0.25 - 3 * dot, 1.0 - 9 * dot, dot, 13, 3, rng));
  images.push_back(random_image(6.0 + 1 * dot, 9.0, dot, 100, 1, rng));
  // Another dot size, and a block half a dot off the grid: left alone.
  images.push_back(random_image(0.25, 1.0, 1.0 / 150, 64, 8, rng));
  images.push_back(random_image(0.25 + 0.5 * dot, 3.0, dot, 9, 2, rng));
  images.push_back(dot_image{});  // no rows

  const gathered_dots g = gather_dots(images);
  ASSERT_EQ(g.gathered.size(), 1u);
  ASSERT_EQ(g.unchanged.size(), 2u);
  EXPECT_EQ(g.unchanged[0], &images[5]);
  EXPECT_EQ(g.unchanged[1], &images[6]);
  const dot_image& one = g.gathered[0];
  // From 3 dots left of the first block to the right edge of the one at 6 inches.
  EXPECT_EQ(one.width,
            static_cast<std::size_t>(std::lround((6.0 + 101 * dot - (0.25 - 3 * dot)) / dot)));
  EXPECT_EQ(one.rows, static_cast<std::size_t>(std::lround((9.0 + dot - (1.0 - 9 * dot)) / dot)));
  EXPECT_EQ(micro(one.x), micro(0.25 - 3 * dot));
  EXPECT_EQ(micro(one.top), micro(1.0 - 9 * dot));
  EXPECT_EQ(one.bits.size(), one.row_bytes() * one.rows);

  std::set<dot_at> before, after;
  for (const dot_image& im : images) add_dots(im, before);
  for (const dot_image& im : g.gathered) add_dots(im, after);
  for (const dot_image* im : g.unchanged) add_dots(*im, after);
  EXPECT_GT(before.size(), 20000u);
  EXPECT_EQ(after, before);
}

TEST(PageDots, AGridTooWideToGatherLeavesItsImagesAlone) {
  std::mt19937 rng(8);
  const double dot = 1.0 / 600;
  struct row {
    const char* name;
    double across, down;  // dots from the first block, 16 by 2 dots, to the second
    std::size_t gathered;
  };
  const row rows[] = {
      {"60 million dots apart: far more than max_gathered_bytes", 6e7, 6e7, 0},
      {"as wide as a cairo image may be", max_gathered_side - 16, 0, 1},
      {"a dot wider", max_gathered_side - 15, 0, 0},
      {"as tall as a cairo image may be", 0, max_gathered_side - 2, 1},
      {"a dot taller", 0, max_gathered_side - 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<dot_image> images{
        random_image(0, 0, dot, 16, 2, rng),
        random_image(r.across * dot, r.down * dot, dot, 16, 2, rng)};
    const gathered_dots g = gather_dots(images);
    EXPECT_EQ(g.gathered.size(), r.gathered);
    EXPECT_EQ(g.unchanged.size(), 2 - 2 * r.gathered);
  }
}

TEST(PageDots, TheSheetsGatheredImagesTogetherStayWithinTheBound) {
  std::mt19937 rng(10);
  const double dot = 1.0 / 300;
  // Three grids (corners a quarter of a dot apart), each with two blocks
  // whose span, 32,000 dots by 7,500, takes 30 MB: two of them fit the
  // bound, the third does not.
  std::vector<dot_image> images;
  for (int k = 0; k < 3; ++k) {
    images.push_back(random_image(k * dot / 4, 0, dot, 16, 2, rng));
    images.push_back(random_image((k / 4.0 + 31984) * dot, 7498 * dot, dot, 16, 2, rng));
  }
  const gathered_dots g = gather_dots(images);
  EXPECT_EQ(g.gathered.size(), 2u);
  ASSERT_EQ(g.unchanged.size(), 2u);
  EXPECT_EQ(g.unchanged[0], &images[4]);
  EXPECT_EQ(g.unchanged[1], &images[5]);
  std::size_t bytes = 0;
  for (const dot_image& im : g.gathered) bytes += im.bits.size();
  EXPECT_LE(bytes, max_gathered_bytes);
}

// The black pixels of the first `pages` pages of the PDF at 300 dpi, as
// pdftoppm draws them (one bit a pixel, no smoothing): page, column, row.
std::set<std::tuple<int, long, long>> pdf_pixels(const std::string& pdf, const std::string& stem,
                                                 int pages) {
  const process_result r = run_process(
      {"/usr/bin/pdftoppm", "-r", "300", "-mono", "-aa", "no", "-aaVector", "no", pdf, stem}, {},
      "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::set<std::tuple<int, long, long>> out;
  for (int page = 1; page <= pages; ++page) {
    const std::string pbm = read_file(stem + "-" + std::to_string(page) + ".pbm");
    // "P4\n<width> <height>\n" and the rows, a bit a pixel, black set.
    std::size_t at = 0;
    std::vector<long> fields;
    while (fields.size() < 3) {
      const std::size_t end = pbm.find_first_of(" \n", at);
      if (pbm[at] == '#') {
        at = pbm.find('\n', at) + 1;
        continue;
      }
      if (end > at) fields.push_back(fields.empty() ? 0 : std::stol(pbm.substr(at, end - at)));
      at = end + 1;
    }
    const long width = fields[1], height = fields[2], row_bytes = (width + 7) / 8;
    for (long y = 0; y < height; ++y)
      for (long x = 0; x < width; ++x)
        if (static_cast<unsigned char>(pbm[at + y * row_bytes + x / 8]) & (0x80u >> (x % 8)))
          out.insert({page, x, y});
  }
  return out;
}

TEST(PdfDots, ADitheredPictureIsOneStencilAPageWithTheModelsDots) {
  // Page 1: two 300-dpi pictures, one started at a column that is no
  // multiple of eight, with blank rows (skipped and sent as zeros) between
  // their rows; page 2: one picture at 150 dpi.
  std::mt19937 rng(9);
  std::string s =
      "\x1b"
      "E\x1b*t300R\x1b*p123x456Y\x1b*r1A";
  const auto row = [&](std::size_t bytes) {
    std::string r;
    for (std::size_t i = 0; i < bytes; ++i) r += static_cast<char>(rng() & 0xFF);
    s += "\x1b*b" + std::to_string(bytes) + "W" + r;
  };
  for (int block = 0; block < 6; ++block) {
    for (int k = 0; k < 5 + block; ++k) row(37);
    s += block % 2 ? "\x1b*b3Y" : "\x1b*b4W" + std::string(4, '\0');
  }
  s += "\x1b*rB\x1b*p1000x2000Y\x1b*r1A";
  for (int k = 0; k < 9; ++k) row(20);
  s += "\x1b*rB\f\x1b*t150R\x1b*p300x300Y\x1b*r1A";
  for (int k = 0; k < 12; ++k) row(10);
  s += "\x1b*rB\f";

  const layout l = interpret(s, family::hp, letter_paper);
  ASSERT_EQ(l.sheets.size(), 2u);
  ASSERT_GE(l.sheets[0].images.size(), 7u) << "blocks split at the blank rows";
  std::set<std::tuple<int, long, long>> expected;
  for (std::size_t page = 0; page < 2; ++page)
    for (const dot_image& im : l.sheets[page].images) {
      const long scale = std::lround(im.dot_width * 300);  // pixels a dot
      for (std::size_t r = 0; r < im.rows; ++r)
        for (std::size_t c = 0; c < im.width; ++c)
          if (im.dot(c, r))
            for (long dy = 0; dy < scale; ++dy)
              for (long dx = 0; dx < scale; ++dx)
                expected.insert({static_cast<int>(page) + 1,
                                 std::lround(im.x * 300) + static_cast<long>(c) * scale + dx,
                                 std::lround(im.top * 300) + static_cast<long>(r) * scale + dy});
    }

  scratch_dir dir;
  write_file(dir.file("s.pcl"), s);
  const process_result r =
      run_process({QV_PREVIEW_BINARY, "--family=hp", "-o", dir.file("s.pdf"), dir.file("s.pcl")},
                  {"PATH=/usr/bin:/bin"}, "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string pdf = read_file(dir.file("s.pdf"));
  std::size_t images = 0;
  for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string::npos;
       at = pdf.find("/Subtype /Image", at + 1))
    ++images;
  EXPECT_EQ(images, 2u) << "one image a page";
  EXPECT_NE(pdf.find("/ImageMask true"), std::string::npos);
  EXPECT_NE(pdf.find("/BitsPerComponent 1"), std::string::npos);
  const auto drawn = pdf_pixels(dir.file("s.pdf"), dir.file("page"), 2);
  EXPECT_GT(expected.size(), 2000u);
  // Every dot is drawn where it is; a pixel beyond is only one that the
  // rasteriser adds along an image's bottom or right edge, a copy of the
  // black pixel above it or left of it.
  std::vector<std::tuple<int, long, long>> missing, extra;
  std::set_difference(expected.begin(), expected.end(), drawn.begin(), drawn.end(),
                      std::back_inserter(missing));
  std::set_difference(drawn.begin(), drawn.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << missing.size() << " dots missing, the first at column "
                               << std::get<1>(missing[0]) << ", row " << std::get<2>(missing[0]);
  std::set<std::pair<int, long>> extra_rows;
  for (const auto& [page, x, y] : extra) {
    EXPECT_TRUE(expected.count({page, x, y - 1}) || expected.count({page, x - 1, y}))
        << "page " << page << ", column " << x << ", row " << y;
    extra_rows.insert({page, y});
  }
  EXPECT_LE(extra_rows.size(), 2u) << "at most the row below each page's one image";
}

}  // namespace
}  // namespace qv::preview
