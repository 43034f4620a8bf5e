// SPDX-License-Identifier: Apache-2.0
#include "support/reference_raster_printer.h"

#include <algorithm>
#include <cstring>

namespace qv::test {

namespace {

using graphics::page_image;
using graphics::pixel_format;

// Renders page images into a printer's raster bytes the slow way, one dot at a time, handing rows
// of dots to the family's raster language. One raster_state runs from job_start through the pages
// to job_end, so the calls must keep that order. Each image line is averaged across into dot
// columns, then added to the rows of dots it belongs to, and a finished row is dithered and
// written. Dots map to pixels by integer division, across and down: with a 300 dpi image on a 600
// dpi printer, dots 4 and 5 both start at pixel 2.
std::size_t first_pixel(std::size_t d, int from, int to) {
  return d * static_cast<std::size_t>(from) / static_cast<std::size_t>(to);
}

// 0 is white and 255 black in every format. In the one-bit formats the high bit is the leftmost
// pixel: x = 10 tests 0x20 in byte 1.
std::uint32_t darkness_at(const page_image& im, const std::uint8_t* line, std::size_t x) {
  switch (im.format) {
    case pixel_format::black_1:
      return line[x / 8] & (0x80u >> (x % 8)) ? 255 : 0;
    case pixel_format::white_1:
      return line[x / 8] & (0x80u >> (x % 8)) ? 0 : 255;
    case pixel_format::black_8:
      return line[x];
    case pixel_format::gray_8:
      return 255u - line[x];
    case pixel_format::rgb_24: {
      const std::uint8_t* p = line + 3 * x;
      // The weights add up to 256, so white comes to exactly 0 and the result stays within 0 to
      // 255. Pure red gives 255 - 76 = 179.
      return 255u - ((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8);
    }
  }
  return 0;
}

// One page's bytes.
void reference_page_bytes(const graphics::raster_language& lang, graphics::raster_state& state,
                          const page_image& image,
                          const std::vector<std::vector<std::uint8_t>>& lines,
                          const graphics::dither_matrix& dither, std::string& out) {
  // 850 pixels at 100 dpi become 1700 dots at 200 dpi; dots beyond max_width are dropped on the
  // right.
  const std::size_t width = std::min(lang.max_width, image.width * lang.dpi_x / image.dpi_x);
  const std::size_t height = image.height * lang.dpi_y / image.dpi_y;
  lang.page_start(state, width, out);
  std::vector<std::uint32_t> sum(width, 0);
  std::uint32_t summed = 0;
  std::size_t row = 0;
  for (std::size_t y = 0; y < lines.size() && y < image.height && row < height; ++y) {
    std::vector<std::uint32_t> dark(width);
    for (std::size_t c = 0; c < width; ++c) {
      const std::size_t from = std::min(image.width, first_pixel(c, image.dpi_x, lang.dpi_x));
      // At least one pixel, since an enlarged image can map a dot and its neighbour to the same
      // one. Going from 600 to 300 dpi, dot 3 covers pixels 6 and 7.
      const std::size_t to =
          std::max(from + 1, std::min(image.width, first_pixel(c + 1, image.dpi_x, lang.dpi_x)));
      std::uint32_t total = 0;
      for (std::size_t x = from; x < to && x < image.width; ++x)
        total += darkness_at(image, lines[y].data(), x);
      dark[c] = total / static_cast<std::uint32_t>(to - from);
    }
    while (row < height && first_pixel(row, image.dpi_y, lang.dpi_y) <= y) {
      const std::size_t end = std::max(first_pixel(row, image.dpi_y, lang.dpi_y) + 1,
                                       first_pixel(row + 1, image.dpi_y, lang.dpi_y));
      for (std::size_t c = 0; c < width; ++c) sum[c] += dark[c];
      ++summed;
      if (y + 1 < end) break;
      std::vector<std::uint8_t> dots((width + 7) / 8, 0);
      for (std::size_t c = 0; c < width; ++c) {
        const std::uint32_t d = sum[c] / summed;
        // The matrix repeats every 16 dots from the page's top left. Darkness 0 never prints,
        // because the comparison is strict, and 255 prints whatever the matrix holds.
        if (d > dither[row & 15][c & 15] || d >= 255)
          dots[c / 8] |= static_cast<std::uint8_t>(0x80u >> (c % 8));
      }
      lang.page_line(state, dots.data(), out);
      ++row;
      std::fill(sum.begin(), sum.end(), 0u);
      summed = 0;
    }
  }
  lang.page_end(state, out);
}

}  // namespace

std::string reference_raster_job(family_id family, graphics::sheet_size sheet,
                                 const std::vector<reference_page>& pages) {
  const graphics::raster_language& lang = graphics::raster_language_of(family);
  graphics::raster_state state;
  std::string out;
  lang.job_start(state, sheet, out);
  for (const reference_page& p : pages)
    reference_page_bytes(lang, state, p.image, p.lines, p.dither, out);
  lang.job_end(state, out);
  return out;
}

std::string reference_raster_job(family_id family, graphics::sheet_size sheet,
                                 const page_image& image,
                                 const std::vector<std::vector<std::uint8_t>>& lines,
                                 const graphics::dither_matrix& dither) {
  reference_page p{image, lines, {}};
  // An array member cannot be initialised from another array, so it starts zeroed and is copied
  // here.
  std::memcpy(p.dither, dither, sizeof p.dither);
  return reference_raster_job(family, sheet, std::vector<reference_page>{p});
}

}  // namespace qv::test
