// SPDX-License-Identifier: Apache-2.0
// The frames of a printed sheet as the preview reads it back: the lines of
// dots that are the upright and level sides of frames (support/
// frame_picture.h's edge picture), for tests of where a picture lands.
#pragma once

#include <vector>

#include "preview/sheet_model.h"

namespace qvtest {

// The sheet's bit-image dots on a grid of `dpi_x` by `dpi_y` over `width`
// by `height` inches, a row after another: 1 where a dot is black.
std::vector<char> black_grid(const qv::preview::sheet& s, double width, double height, int dpi_x,
                             int dpi_y);

// A side of a frame: from `from` to `to` inches across (or down) the sheet.
struct side_line {
  double from, to;
};

// The upright sides, left to right: runs of columns of the grid (`dpi_x`
// by `dpi_y`) black over half of the sheet's middle fifth of height; the
// level sides, top to bottom, likewise over its middle fifth of width.
struct frame_lines {
  std::vector<side_line> upright, level;
};
frame_lines frame_lines_of(const qv::preview::sheet& s, double width, double height, int dpi_x,
                           int dpi_y);

// The outermost sides, in inches: -1 where there is none.
struct sides {
  double left = -1, top = -1, right = -1, bottom = -1;
};
sides outer_sides(const frame_lines& lines);

}  // namespace qvtest
