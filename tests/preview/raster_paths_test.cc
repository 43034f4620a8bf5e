// SPDX-License-Identifier: Apache-2.0
// Page images the fast ways (rows copied where the client's grid is the
// printer's, spans of pixels worked out once a page) print the bytes of the
// plain rules, a pixel and a division at a time
// (support/reference_raster_printer.h), in every pixel format, on every
// family, for grids finer, coarser and at odd ratios to the printer's, and
// page after page of one job.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/raster_printer.h"
#include "support/reference_raster_printer.h"
#include "support/whole_stream.h"

namespace qv::graphics {
namespace {

using lines_t = std::vector<std::vector<std::uint8_t>>;

// Random pixels in runs: noise, flat stretches of any value, and white and
// full black, with random bits in the padding of a 1-bit line's last byte.
lines_t random_lines(const page_image& im, std::mt19937& rng) {
  lines_t out(im.height, std::vector<std::uint8_t>(line_bytes(im)));
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), run(1, 40);
  for (auto& line : out) {
    std::size_t i = 0;
    while (i < line.size()) {
      const int k = kind(rng);
      const std::size_t n = static_cast<std::size_t>(run(rng));
      const std::uint8_t flat = k == 1 ? 0 : k == 2 ? 255 : static_cast<std::uint8_t>(byte(rng));
      for (std::size_t j = 0; j < n && i < line.size(); ++j, ++i)
        line[i] = k == 0 ? static_cast<std::uint8_t>(byte(rng)) : flat;
    }
  }
  return out;
}

std::string print(family_id fam, const page_image& im, const lines_t& lines,
                  const dither_matrix& dither) {
  raster_printer p;
  std::string out;
  raster_job_start(p, fam, {8.5, 11}, out);
  raster_page_start(p, im, dither, out);
  for (const auto& l : lines) raster_page_line(p, l.data(), out);
  raster_page_end(p, out);
  raster_job_end(p, out);
  return out;
}

TEST(RasterPaths, EveryGridAndFormatPrintsThePlainRulesBytes) {
  struct grid {
    const char* name;
    int num_x, den_x, num_y, den_y;  // the image's dpi as a fraction of the printer's
    std::size_t width, height;       // pixels
  };
  const grid grids[] = {
      {"the printer's grid", 1, 1, 1, 1, 203, 70},
      {"twice as fine", 2, 1, 2, 1, 411, 90},
      {"three times as fine across, the same down", 3, 1, 1, 1, 333, 40},
      {"half as fine", 1, 2, 1, 2, 101, 35},
      {"the same across, a third as fine down", 1, 1, 1, 3, 150, 25},
      {"two thirds", 2, 3, 2, 3, 130, 45},
      {"2.4 times as fine", 12, 5, 12, 5, 517, 80},
      {"7 pixels to 3 dots across, 5 to 4 down", 7, 3, 5, 4, 299, 61},
      {"a span of 5000 pixels a dot", 5000, 1, 1, 1, 5000 * 130 + 77, 9},
      {"wider than the printer reaches", 1, 1, 1, 1, 3000, 12},
  };
  const pixel_format formats[] = {pixel_format::black_1, pixel_format::white_1,
                                  pixel_format::black_8, pixel_format::gray_8,
                                  pixel_format::rgb_24};
  std::mt19937 rng(20270104);
  std::uniform_int_distribution<int> byte(0, 255);
  for (family_id fam : {family_id::epson, family_id::ibm, family_id::hp}) {
    const raster_language& lang = raster_language_of(fam);
    for (const grid& g : grids) {
      for (pixel_format f : formats) {
        SCOPED_TRACE(std::string(qv::preview::family_name(fam)) + ", " + g.name + ", format " +
                     std::to_string(static_cast<int>(f)));
        dither_matrix dither;
        for (auto& r : dither)
          for (auto& v : r) v = static_cast<std::uint8_t>(byte(rng));
        dither[0][0] = 0;
        dither[1][1] = 255;
        const page_image im{f, g.width, g.height, lang.dpi_x * g.num_x / g.den_x,
                            lang.dpi_y * g.num_y / g.den_y};
        const lines_t lines = random_lines(im, rng);
        const std::string fast = print(fam, im, lines, dither);
        EXPECT_EQ(fast, qv::test::reference_raster_job(fam, {8.5, 11}, im, lines, dither));
        EXPECT_GT(fast.size(), 40u);
      }
    }
  }
}

TEST(RasterPaths, EachPageOfAJobStartsFromItsOwnGrid) {
  // One job, one printer record: pages at twice the printer's resolution,
  // at its own, at two thirds and at a third down, in turn, so that what one
  // page works out for its grid must not reach the next.
  std::mt19937 rng(20270105);
  std::uniform_int_distribution<int> byte(0, 255);
  for (family_id fam : {family_id::epson, family_id::hp}) {
    SCOPED_TRACE(qv::preview::family_name(fam));
    const raster_language& lang = raster_language_of(fam);
    const struct {
      pixel_format format;
      int num_x, den_x, num_y, den_y;
      std::size_t width, height;
    } grids[] = {{pixel_format::gray_8, 2, 1, 2, 1, 400, 50},
                 {pixel_format::gray_8, 1, 1, 1, 1, 190, 30},
                 {pixel_format::black_1, 1, 1, 1, 1, 180, 20},
                 {pixel_format::rgb_24, 2, 3, 2, 3, 130, 40},
                 {pixel_format::black_8, 1, 1, 1, 3, 170, 25}};
    std::vector<qv::test::reference_page> pages;
    for (const auto& g : grids) {
      qv::test::reference_page page;
      page.image = {g.format, g.width, g.height, lang.dpi_x * g.num_x / g.den_x,
                    lang.dpi_y * g.num_y / g.den_y};
      page.lines = random_lines(page.image, rng);
      for (auto& r : page.dither)
        for (auto& v : r) v = static_cast<std::uint8_t>(byte(rng));
      pages.push_back(std::move(page));
    }
    raster_printer p;
    std::string out;
    raster_job_start(p, fam, {8.5, 11}, out);
    for (const auto& page : pages) {
      raster_page_start(p, page.image, page.dither, out);
      for (const auto& l : page.lines) raster_page_line(p, l.data(), out);
      raster_page_end(p, out);
    }
    raster_job_end(p, out);
    EXPECT_EQ(out, qv::test::reference_raster_job(fam, {8.5, 11}, pages));
  }
}

}  // namespace
}  // namespace qv::graphics
