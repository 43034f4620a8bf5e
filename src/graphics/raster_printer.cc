// SPDX-License-Identifier: Apache-2.0
#include "graphics/raster_printer.h"

#include <algorithm>
#include <cstring>

namespace qv::graphics {

namespace {

// The first pixel of dot `d` when `dots` dots stand for `pixels` pixels of
// `from` to `to` an inch: pixel d * from / to, the rows and columns of an
// image at a finer resolution shared out among the dots.
std::size_t first_pixel(std::size_t d, int from, int to) {
  return d * static_cast<std::size_t>(from) / static_cast<std::size_t>(to);
}

std::uint8_t pixel_darkness(const page_image& im, const std::uint8_t* line, std::size_t x) {
  switch (im.format) {
    case pixel_format::black_1:
      return line[x / 8] & (0x80u >> (x % 8)) ? 255 : 0;
    case pixel_format::white_1:
      return line[x / 8] & (0x80u >> (x % 8)) ? 0 : 255;
    case pixel_format::black_8:
      return line[x];
    case pixel_format::gray_8:
      return static_cast<std::uint8_t>(255 - line[x]);
    case pixel_format::rgb_24: {
      const std::uint8_t* p = line + 3 * x;
      return static_cast<std::uint8_t>(255 - ((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8));
    }
  }
  return 0;
}

// The row of dots from the sums, dithered, to the language.
void put_row(raster_printer& p, std::string& out) {
  std::fill(p.dots.begin(), p.dots.end(), std::uint8_t{0});
  const std::uint8_t* thresholds = p.dither[p.row & 15];
  for (std::size_t c = 0; c < p.width; ++c) {
    const std::uint32_t dark = p.rows_summed ? p.sum[c] / p.rows_summed : 0;
    if (dark > thresholds[c & 15] || dark >= 255)
      p.dots[c / 8] |= static_cast<std::uint8_t>(0x80u >> (c % 8));
  }
  p.language->page_line(p.state, p.dots.data(), out);
  ++p.row;
}

}  // namespace

std::size_t line_bytes(const page_image& im) {
  switch (im.format) {
    case pixel_format::black_1:
    case pixel_format::white_1:
      return (im.width + 7) / 8;
    case pixel_format::black_8:
    case pixel_format::gray_8:
      return im.width;
    case pixel_format::rgb_24:
      return 3 * im.width;
  }
  return 0;
}

void raster_job_start(raster_printer& p, family_id family, sheet_size sheet, std::string& out) {
  p.language = &raster_language_of(family);
  p.language->job_start(p.state, sheet, out);
}

void raster_page_start(raster_printer& p, const page_image& image, const dither_matrix& dither,
                       std::string& out) {
  const raster_language& lang = *p.language;
  p.image = image;
  std::memcpy(p.dither, dither, sizeof p.dither);
  p.width = std::min(lang.max_width, image.width * lang.dpi_x / image.dpi_x);
  p.height = image.height * lang.dpi_y / image.dpi_y;
  p.column_start.resize(p.width + 1);
  for (std::size_t c = 0; c <= p.width; ++c)
    p.column_start[c] =
        static_cast<std::uint32_t>(std::min(image.width, first_pixel(c, image.dpi_x, lang.dpi_x)));
  p.row = p.pixel_rows = 0;
  p.darkness.assign(p.width, 0);
  p.sum.assign(p.width, 0);
  p.rows_summed = 0;
  p.dots.assign((p.width + 7) / 8, 0);
  lang.page_start(p.state, p.width, out);
}

void raster_page_line(raster_printer& p, const std::uint8_t* line, std::string& out) {
  const raster_language& lang = *p.language;
  const std::size_t y = p.pixel_rows++;
  if (y >= p.image.height || p.row >= p.height) return;
  for (std::size_t c = 0; c < p.width; ++c) {
    const std::size_t from = p.column_start[c];
    const std::size_t to = std::max(from + 1, std::size_t{p.column_start[c + 1]});
    std::uint32_t total = 0;
    for (std::size_t x = from; x < to && x < p.image.width; ++x)
      total += pixel_darkness(p.image, line, x);
    p.darkness[c] = static_cast<std::uint16_t>(total / (to - from));
  }
  // Every row of dots whose pixels begin at or before this line and end with
  // it takes it: one row when the image is finer, several when it is coarser.
  while (p.row < p.height && first_pixel(p.row, p.image.dpi_y, lang.dpi_y) <= y) {
    const std::size_t end = std::max(first_pixel(p.row, p.image.dpi_y, lang.dpi_y) + 1,
                                     first_pixel(p.row + 1, p.image.dpi_y, lang.dpi_y));
    for (std::size_t c = 0; c < p.width; ++c) p.sum[c] += p.darkness[c];
    ++p.rows_summed;
    if (y + 1 < end) break;
    put_row(p, out);
    std::fill(p.sum.begin(), p.sum.end(), 0u);
    p.rows_summed = 0;
  }
}

void raster_page_end(raster_printer& p, std::string& out) { p.language->page_end(p.state, out); }

void raster_job_end(raster_printer& p, std::string& out) { p.language->job_end(p.state, out); }

}  // namespace qv::graphics
