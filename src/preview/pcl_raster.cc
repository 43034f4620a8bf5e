// SPDX-License-Identifier: Apache-2.0
// PCL raster graphics: a picture of rows of dots at 75 to 600 dots an inch,
// its rows sent uncompressed (mode 0), run-length (1), PackBits (2) or as
// the differences from the row before (3, delta row).
//
// A picture starts (ESC *r#A) at the cursor's line, at the left edge of the
// logical page or, with 1, at the cursor; a row sent before the start starts
// one at the page's edge. Each row is drawn with its top at the picture's
// current line and moves it down one dot; ESC *b#Y moves it down so many
// rows. The seed row, which mode 3 changes, is the last row sent; it is
// cleared at the start and by ESC *b#Y. Rows are as wide as the source
// width (ESC *r#S) or else reach the logical page's right edge, never past
// it; the bytes a row lacks are zero, except in mode 3 where they are the
// seed's. The end (ESC *rB, or ESC *rC, which also sets mode 0) leaves the
// cursor at the picture's next line.
#include <algorithm>
#include <cstring>

#include "preview/pcl_interpreter.h"

namespace qv::preview {

namespace {

coord whole_value(const pcl_command& c) {
  return static_cast<coord>(c.value < 0 ? -c.value : c.value);
}

void unpack_mode1(std::string_view d, std::vector<std::uint8_t>& row) {
  std::size_t o = 0;
  for (std::size_t i = 0; i + 1 < d.size() && o < row.size(); i += 2) {
    const std::size_t n = static_cast<unsigned char>(d[i]) + 1u;
    for (std::size_t k = 0; k < n && o < row.size(); ++k)
      row[o++] = static_cast<std::uint8_t>(d[i + 1]);
  }
}

void unpack_mode2(std::string_view d, std::vector<std::uint8_t>& row) {
  std::size_t o = 0, i = 0;
  while (i < d.size() && o < row.size()) {
    const auto n = static_cast<signed char>(d[i++]);
    if (n >= 0) {
      for (int k = 0; k <= n && i < d.size(); ++k, ++i)
        if (o < row.size()) row[o++] = static_cast<std::uint8_t>(d[i]);
    } else if (n != -128) {
      if (i >= d.size()) break;
      const auto b = static_cast<std::uint8_t>(d[i++]);
      for (int k = 0; k < 1 - n && o < row.size(); ++k) row[o++] = b;
    }
  }
}

void unpack_mode3(std::string_view d, std::vector<std::uint8_t>& row) {
  std::size_t o = 0, i = 0;
  while (i < d.size()) {
    const auto head = static_cast<unsigned char>(d[i++]);
    std::size_t count = (head >> 5) + 1u, offset = head & 31u;
    if (offset == 31) {
      unsigned char more = 255;
      while (more == 255 && i < d.size()) {
        more = static_cast<unsigned char>(d[i++]);
        offset += more;
      }
    }
    o += offset;
    for (; count > 0 && i < d.size(); --count, ++i, ++o)
      if (o < row.size()) row[o] = static_cast<std::uint8_t>(d[i]);
  }
}

}  // namespace

void pcl_interpreter::raster_command(const pcl_command& c) {
  const char key[3] = {c.group, c.parameter, 0};
  const coord n = whole_value(c);
  if (!std::strcmp(key, "tR")) {
    if (!raster_active_ && (n == 75 || n == 100 || n == 150 || n == 200 || n == 300 || n == 600))
      raster_dpi_ = static_cast<int>(n);
  } else if (!std::strcmp(key, "rA")) {
    if (!raster_active_) start_raster(n == 1);
  } else if (!std::strcmp(key, "rS")) {
    if (!raster_active_) raster_source_width_ = n;
  } else if (!std::strcmp(key, "rB") || !std::strcmp(key, "rC")) {
    if (raster_active_) set_y(raster_y_);
    raster_active_ = false;
    if (key[1] == 'C') raster_mode_ = 0;
  } else if (!std::strcmp(key, "bM")) {
    if (n <= 3) raster_mode_ = static_cast<int>(n);
  } else if (!std::strcmp(key, "bY")) {
    if (!raster_active_) start_raster(false);
    raster_y_ += n * (units_per_inch / raster_dpi_);
    std::fill(seed_.begin(), seed_.end(), std::uint8_t{0});
  } else if (!std::strcmp(key, "bW")) {
    if (!raster_active_) start_raster(false);
    raster_row(c.data);
  }
}

void pcl_interpreter::start_raster(bool at_cursor) {
  raster_active_ = true;
  raster_left_ = at_cursor ? x_ : 0;
  raster_y_ = y_;
  const coord dot = units_per_inch / raster_dpi_;
  coord width = (lw_ - raster_left_) / dot;
  if (raster_source_width_ > 0) width = std::min(width, raster_source_width_);
  seed_.assign(static_cast<std::size_t>(std::max<coord>(width, 0) + 7) / 8, 0);
  row_.assign(seed_.size(), 0);
  moved_ = true;
}

void pcl_interpreter::raster_row(std::string_view data) {
  const coord dot = units_per_inch / raster_dpi_;
  if (raster_mode_ == 3) {
    row_ = seed_;
    unpack_mode3(data, row_);
  } else {
    std::fill(row_.begin(), row_.end(), std::uint8_t{0});
    if (raster_mode_ == 0)
      std::copy_n(data.begin(), std::min(data.size(), row_.size()), row_.begin());
    else if (raster_mode_ == 1)
      unpack_mode1(data, row_);
    else
      unpack_mode2(data, row_);
  }
  const coord width = (lw_ - raster_left_) / dot;
  const std::size_t dots = std::min<std::size_t>(row_.size() * 8, static_cast<std::size_t>(width));
  b_.image_row(double(offset_ + reg_x_ + raster_left_) / units_per_inch,
               double(reg_y_ + raster_y_) / units_per_inch, double(dot) / units_per_inch,
               double(dot) / units_per_inch, dots, row_.data());
  seed_.swap(row_);
  raster_y_ += dot;
}

}  // namespace qv::preview
