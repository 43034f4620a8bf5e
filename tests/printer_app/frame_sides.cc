// SPDX-License-Identifier: Apache-2.0
#include "frame_sides.h"

#include <cmath>
#include <cstddef>

namespace qvtest {

namespace {

// Runs of the indices below `n` for which `is_side` holds, in inches.
template <typename Test>
std::vector<side_line> runs(int n, int dpi, Test is_side) {
  std::vector<side_line> found;
  for (int i = 0; i < n; ++i) {
    if (!is_side(i)) continue;
    // `to` holds the end of the last run, one past its final index, so scaling it back gives the
    // index that would continue the run; rounding absorbs the inexact division. At 60 dpi, indices
    // 3 and 4 become one line from 3/60 to 5/60.
    if (!found.empty() && std::lround(found.back().to * dpi) == i)
      found.back().to = double(i + 1) / dpi;
    else
      found.push_back({double(i) / dpi, double(i + 1) / dpi});
  }
  return found;
}

}  // namespace

std::vector<char> black_grid(const qv::preview::sheet& s, double width, double height, int dpi_x,
                             int dpi_y) {
  const int w = static_cast<int>(width * dpi_x), h = static_cast<int>(height * dpi_y);
  std::vector<char> black(static_cast<std::size_t>(w) * h, 0);
  for (const qv::preview::dot_image& im : s.images)
    for (std::size_t r = 0; r < im.rows; ++r)
      for (std::size_t c = 0; c < im.width; ++c) {
        if (!im.dot(c, r)) continue;
        // Each dot marks the one cell nearest its left and top edge, whatever its size: dots 1/60
        // inch wide on a 120 dpi grid fill only every other column.
        const long x = std::lround((im.x + c * im.dot_width) * dpi_x);
        const long y = std::lround((im.top + r * im.dot_height) * dpi_y);
        // Dots beyond the grid are dropped, since the index would otherwise land in another row or
        // outside the vector.
        if (x >= 0 && y >= 0 && x < w && y < h) black[y * w + x] = 1;
      }
  return black;
}

frame_lines frame_lines_of(const qv::preview::sheet& s, double width, double height, int dpi_x,
                           int dpi_y) {
  const int w = static_cast<int>(width * dpi_x), h = static_cast<int>(height * dpi_y);
  const std::vector<char> black = black_grid(s, width, height, dpi_x, dpi_y);
  frame_lines lines;
  lines.upright = runs(w, dpi_x, [&](int x) {
    int n = 0, of = 0;
    // With h = 1100 this counts rows 440 to 659, and 110 black ones of the 220 are enough.
    for (int y = h * 2 / 5; y < h * 3 / 5; ++y, ++of) n += black[y * w + x];
    return n * 2 >= of;
  });
  lines.level = runs(h, dpi_y, [&](int y) {
    int n = 0, of = 0;
    for (int x = w * 2 / 5; x < w * 3 / 5; ++x, ++of) n += black[y * w + x];
    return n * 2 >= of;
  });
  return lines;
}

sides outer_sides(const frame_lines& lines) {
  sides e;
  // `runs` yields ascending positions, so front and back are the outermost; a single line supplies
  // both edges.
  if (!lines.upright.empty()) {
    e.left = lines.upright.front().from;
    e.right = lines.upright.back().to;
  }
  if (!lines.level.empty()) {
    e.top = lines.level.front().from;
    e.bottom = lines.level.back().to;
  }
  return e;
}

}  // namespace qvtest
