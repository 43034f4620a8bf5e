// SPDX-License-Identifier: Apache-2.0
// The known picture of the raster tests: a black frame whose outer edges
// stand one inch in from every edge of the sheet, with bars of black inside
// it (upright bars 1/60 to 1/8 inch wide, level bars 1/72 to 1/18 inch
// high) and, in the gray picture, four patches of gray (25 to 100 percent)
// for the dithering. Nothing black lies outside the frame, so the
// bounding box of a print's dots is the frame's outer edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster_printer.h"

namespace qv::test {

inline constexpr double frame_inset = 1.0;        // inches from each edge of the sheet
inline constexpr double frame_stroke = 1.0 / 24;  // inches

// How dark the picture is at (x, y) inches on a sheet `width` by `height`:
// 0 white to 1 black; with gray_patches the gray patches are there.
double picture_darkness(double width, double height, double x, double y, bool gray_patches);

// The picture sampled at the centres of `dpi_x` by `dpi_y` pixels: one byte
// a pixel, 0 black to 255 white, rows from the top.
struct gray_image {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height
};
gray_image gray_picture(double width, double height, int dpi_x, int dpi_y, bool gray_patches);

// The edge picture of the scaling tests: two black frames, their outer
// edges edge_frames[0] and edge_frames[1] inches in from every edge of a
// sheet `width` by `height` inches, each frame_stroke wide, at `dpi`
// pixels an inch both ways; nothing else is black.
inline constexpr double edge_frames[2] = {0.125, 0.5};
gray_image edge_frames_picture(double width, double height, int dpi);

// Lines of dots as the printer languages take them (packed eight a byte,
// the high bit first, a set bit black): the pixels of at most half their
// lightness.
std::vector<std::vector<std::uint8_t>> dot_lines(const gray_image& image);

// The stream a family's printer gets for one page of the picture at the
// family's own dots an inch, through its bit-image language: black only,
// or with the gray patches dithered by a 16 x 16 Bayer matrix.
std::string picture_stream(family_id fam, graphics::sheet_size sheet, bool gray_patches = false);

}  // namespace qv::test
