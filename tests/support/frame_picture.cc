// SPDX-License-Identifier: Apache-2.0
#include "support/frame_picture.h"

#include <algorithm>
#include <cmath>

namespace qv::test {

// Builds test pages from shapes given in inches, so the same picture comes out at any resolution,
// even one that differs across and down. picture_darkness answers for a single point; gray_picture
// asks it at the centre of each pixel, and picture_stream sends the resulting rows through the
// raster printer at the family's own resolution. edge_frames_picture draws its two frames by
// itself, without picture_darkness. dot_lines turns a gray image of either kind into packed black
// and white dots.
double picture_darkness(double width, double height, double x, double y, bool gray_patches) {
  const double l = frame_inset, t = frame_inset, r = width - frame_inset, b = height - frame_inset;
  if (x < l || x >= r || y < t || y >= b) return 0;
  if (x < l + frame_stroke || x >= r - frame_stroke || y < t + frame_stroke ||
      y >= b - frame_stroke)
    return 1;
  // Upright bars: 1/60, 1/30, 1/15 and 1/8 inch wide, from 2 to 4 inches down.
  const double bar_widths[] = {1.0 / 60, 1.0 / 30, 1.0 / 15, 1.0 / 8};
  for (int k = 0; k < 4; ++k) {
    // The bars start at 2, 2.75, 3.5 and 4.25 inches, far enough apart that even the widest, 1/8
    // inch, leaves white before the next.
    const double from = 2.0 + 0.75 * k;
    if (y >= 2.0 && y < 4.0 && x >= from && x < from + bar_widths[k]) return 1;
  }
  // Level bars: 1/72, 1/36 and 1/18 inch high, from 2 to 6.5 inches across.
  const double bar_heights[] = {1.0 / 72, 1.0 / 36, 1.0 / 18};
  for (int k = 0; k < 3; ++k) {
    const double from = 4.75 + 0.5 * k;
    if (x >= 2.0 && x < 6.5 && y >= from && y < from + bar_heights[k]) return 1;
  }
  if (gray_patches && y >= 6.75 && y < 8.25 && x >= 2.0 && x < 6.5) {
    // x is at least 2 and below 6.5 here, so patch runs from 0 to 3: at x = 4.3, 2.3 / 1.125
    // truncates to 2 and the darkness is 0.75.
    const int patch = static_cast<int>((x - 2.0) / 1.125);
    return 0.25 * (patch + 1);
  }
  return 0;
}

gray_image gray_picture(double width, double height, int dpi_x, int dpi_y, bool gray_patches) {
  gray_image g;
  g.width = static_cast<std::size_t>(std::lround(width * dpi_x));
  g.height = static_cast<std::size_t>(std::lround(height * dpi_y));
  g.pixels.resize(g.width * g.height);
  for (std::size_t r = 0; r < g.height; ++r)
    for (std::size_t c = 0; c < g.width; ++c) {
      const double d =
          picture_darkness(width, height, (c + 0.5) / dpi_x, (r + 0.5) / dpi_y, gray_patches);
      // lround takes halves away from zero: darkness 0.5 gives 127.5, stored as 128, which
      // dot_lines leaves white because it takes 127 and below as black.
      g.pixels[r * g.width + c] = static_cast<std::uint8_t>(std::lround(255 * (1 - d)));
    }
  return g;
}

gray_image edge_frames_picture(double width, double height, int dpi) {
  gray_image g;
  g.width = static_cast<std::size_t>(std::lround(width * dpi));
  g.height = static_cast<std::size_t>(std::lround(height * dpi));
  g.pixels.assign(g.width * g.height, 255);
  for (std::size_t r = 0; r < g.height; ++r)
    for (std::size_t c = 0; c < g.width; ++c) {
      const double x = (c + 0.5) / dpi, y = (r + 0.5) / dpi;
      for (const double inset : edge_frames) {
        // Points in the margin outside a frame pass the stroke test too, so without `inside` the
        // whole margin would turn black.
        const bool inside = x >= inset && x < width - inset && y >= inset && y < height - inset;
        const bool stroke = x < inset + frame_stroke || x >= width - inset - frame_stroke ||
                            y < inset + frame_stroke || y >= height - inset - frame_stroke;
        if (inside && stroke) g.pixels[r * g.width + c] = 0;
      }
    }
  return g;
}

std::vector<std::vector<std::uint8_t>> dot_lines(const gray_image& image) {
  // A row is rounded up to whole bytes and starts all white, so spare bits at its end stay 0.
  // Column 10 is bit 0x20 of byte 1.
  std::vector<std::vector<std::uint8_t>> lines(image.height,
                                               std::vector<std::uint8_t>((image.width + 7) / 8));
  for (std::size_t r = 0; r < image.height; ++r)
    for (std::size_t c = 0; c < image.width; ++c)
      if (image.pixels[r * image.width + c] <= 127)
        lines[r][c / 8] |= static_cast<std::uint8_t>(0x80u >> (c % 8));
  return lines;
}

std::string picture_stream(family_id fam, graphics::sheet_size sheet, bool gray_patches) {
  const graphics::raster_language& lang = graphics::raster_language_of(fam);
  const gray_image g =
      gray_picture(sheet.width, sheet.height, lang.dpi_x, lang.dpi_y, gray_patches);
  graphics::dither_matrix bayer;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int v = 0;
      for (int bit = 3; bit >= 0; --bit) {
        const int xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        v = 4 * v + (2 * (xb ^ yb) + yb);
      }
      bayer[y][x] = static_cast<std::uint8_t>(v);
    }
  graphics::raster_printer p;
  std::string out;
  // One page is one job: the calls share the state in p and must keep this order, with exactly
  // g.height lines between page start and page end.
  graphics::raster_job_start(p, fam, sheet, out);
  graphics::raster_page_start(
      p, {graphics::pixel_format::gray_8, g.width, g.height, lang.dpi_x, lang.dpi_y}, bayer, out);
  for (std::size_t y = 0; y < g.height; ++y)
    graphics::raster_page_line(p, &g.pixels[y * g.width], out);
  graphics::raster_page_end(p, out);
  graphics::raster_job_end(p, out);
  return out;
}

}  // namespace qv::test
