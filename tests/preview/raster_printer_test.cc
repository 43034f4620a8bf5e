// SPDX-License-Identifier: Apache-2.0
// Page images through a family's graphics: every pixel format a client may
// send gives the same stream, and gray is dithered by the matrix, a dot
// black where the darkness is above the matrix's value.
#include "graphics/raster_printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "preview/interpret.h"
#include "support/whole_stream.h"

namespace qv::graphics {
namespace {

struct image_lines {
  page_image image;
  std::vector<std::vector<std::uint8_t>> lines;
};

// A black and white pattern (a box, a diagonal, stripes) of w by h pixels
// at dpi in `format`.
image_lines pattern(pixel_format format, std::size_t w, std::size_t h, int dpi) {
  image_lines out;
  out.image = {format, w, h, dpi, dpi};
  for (std::size_t y = 0; y < h; ++y) {
    std::vector<std::uint8_t> line(line_bytes(out.image), 0);
    for (std::size_t x = 0; x < w; ++x) {
      const bool black = (x > 10 && x < 30 && y > 5 && y < 20) || x == y || (x / 7) % 5 == 0;
      switch (format) {
        case pixel_format::black_1:
          if (black) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
          break;
        case pixel_format::white_1:
          if (!black) line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
          break;
        case pixel_format::black_8:
          line[x] = black ? 255 : 0;
          break;
        case pixel_format::gray_8:
          line[x] = black ? 0 : 255;
          break;
        case pixel_format::rgb_24:
          for (int k = 0; k < 3; ++k) line[3 * x + k] = black ? 0 : 255;
          break;
      }
    }
    out.lines.push_back(std::move(line));
  }
  return out;
}

std::string print(family_id fam, const image_lines& in, const dither_matrix& dither) {
  raster_printer p;
  std::string out;
  raster_job_start(p, fam, {8.5, 11}, out);
  raster_page_start(p, in.image, dither, out);
  for (const auto& l : in.lines) raster_page_line(p, l.data(), out);
  raster_page_end(p, out);
  raster_job_end(p, out);
  return out;
}

struct matrix {
  dither_matrix m;
};

matrix ramp() {  // the value 16 * row + column
  matrix out;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) out.m[r][c] = static_cast<std::uint8_t>(16 * r + c);
  return out;
}

matrix filled(std::uint8_t value) {
  matrix out;
  std::memset(out.m, value, sizeof out.m);
  return out;
}

TEST(RasterPrinter, EveryPixelFormatGivesTheSameStream) {
  const matrix m = ramp();
  for (family_id fam : {family_id::epson, family_id::hp, family_id::ibm}) {
    SCOPED_TRACE(qv::preview::family_name(fam));
    const int dpi = raster_language_of(fam).dpi_x;  // square pixels: the rows are resampled
    const std::string gray = print(fam, pattern(pixel_format::gray_8, 140, 90, dpi), m.m);
    EXPECT_GT(gray.size(), 100u);
    for (pixel_format f : {pixel_format::black_1, pixel_format::white_1, pixel_format::black_8,
                           pixel_format::rgb_24}) {
      SCOPED_TRACE(static_cast<int>(f));
      EXPECT_EQ(print(fam, pattern(f, 140, 90, dpi), m.m), gray);
    }
  }
}

// Dots of the only sheet.
long black_dots(const std::string& stream, family_id fam) {
  const qv::preview::layout l = qv::preview::interpret(stream, fam, qv::preview::letter_paper);
  long n = 0;
  for (const qv::preview::sheet& s : l.sheets)
    for (const qv::preview::dot_image& im : s.images)
      for (std::size_t r = 0; r < im.rows; ++r)
        for (std::size_t c = 0; c < im.width; ++c) n += im.dot(c, r);
  return n;
}

TEST(RasterPrinter, GrayIsDitheredByTheMatrix) {
  const matrix r16 = ramp(), all_255 = filled(255), all_0 = filled(0);
  struct row {
    const char* name;
    std::uint8_t lightness;
    const matrix* dither;
    long dots;  // of 160 by 160 at the family's grid
  };
  const row rows[] = {
      {"a quarter dark: thresholds below 64", 191, &r16, 100 * 64},
      {"half dark", 127, &r16, 100 * 128},
      {"three quarters dark", 63, &r16, 100 * 192},
      {"black is black whatever the matrix", 0, &all_255, 160 * 160},
      {"white is white whatever the matrix", 255, &all_0, 0},
  };
  for (family_id fam : {family_id::epson, family_id::hp}) {
    const raster_language& lang = raster_language_of(fam);
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(qv::preview::family_name(fam)) + ": " + r.name);
      // PCL leaves out the dots left of the logical page.
      const std::size_t width = 160 + (fam == family_id::hp ? pcl_letter.offset : 0);
      image_lines in;
      in.image = {pixel_format::gray_8, width, 160, lang.dpi_x, lang.dpi_y};
      in.lines.assign(160, std::vector<std::uint8_t>(width, r.lightness));
      EXPECT_EQ(black_dots(print(fam, in, r.dither->m), fam), r.dots);
    }
  }
}

}  // namespace
}  // namespace qv::graphics
