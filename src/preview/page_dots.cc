// SPDX-License-Identifier: Apache-2.0
#include "preview/page_dots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

namespace qv::preview {

namespace {

// Dot sizes and offsets come from whole units of the interpreters, so a
// grid's positions are whole dots to far better than this.
constexpr double size_tolerance = 1e-9;   // inches
constexpr double place_tolerance = 1e-3;  // dots

struct grid {
  double x = 0, top = 0, dot_width = 0, dot_height = 0;  // its origin and dot size
  long left = 0, top_row = 0, right = 0, bottom = 0;     // the dots its images span
  std::vector<std::size_t> members;                      // images on it
  std::vector<std::pair<long, long>> at;                 // each one's column and row
  double bytes = 0;                                      // of the span, once it has two
};

// The whole number of dots from `origin` to `v`, if it is one.
bool whole_dots(double v, double origin, double dot, long* out) {
  const double d = (v - origin) / dot;
  const double r = std::round(d);
  if (std::fabs(d - r) > place_tolerance || std::fabs(r) > 1e9) return false;
  *out = static_cast<long>(r);
  return true;
}

// ORs the image's rows into `to` (row_bytes a row) at column `col`, row `row`.
void put(const dot_image& im, long col, long row, std::uint8_t* to, std::size_t row_bytes) {
  const std::size_t shift = static_cast<std::size_t>(col) % 8;
  const std::size_t n = im.row_bytes();
  const auto last = static_cast<std::uint8_t>(im.width % 8 ? 0xFF00u >> (im.width % 8) : 0xFFu);
  for (std::size_t r = 0; r < im.rows; ++r) {
    const std::uint8_t* from = im.bits.data() + r * n;
    std::uint8_t* dest =
        to + (static_cast<std::size_t>(row) + r) * row_bytes + static_cast<std::size_t>(col) / 8;
    for (std::size_t b = 0; b < n; ++b) {
      // Nothing past the image's last dot, whatever its last byte holds.
      const std::uint8_t v = b + 1 == n ? static_cast<std::uint8_t>(from[b] & last) : from[b];
      dest[b] |= static_cast<std::uint8_t>(v >> shift);
      if (shift)
        if (const auto spill = static_cast<std::uint8_t>(v << (8 - shift))) dest[b + 1] |= spill;
    }
  }
}

}  // namespace

// The grid an image stands on: its dot size and where its corner falls
// within a dot, across and down, in thousandths. Images on one grid share a
// key; two whose corners are a whole number of dots apart only to within the
// tolerance may not, and are then left apart.
struct grid_key {
  long long dot_width, dot_height, phase_x, phase_y;
  bool operator==(const grid_key&) const = default;
};

struct grid_key_hash {
  std::size_t operator()(const grid_key& k) const {
    std::size_t h = 0;
    for (long long v : {k.dot_width, k.dot_height, k.phase_x, k.phase_y})
      h = h * 1000003u ^ std::hash<long long>()(v);
    return h;
  }
};

long long phase(double v, double dot) {
  const double d = v / dot;
  return std::llround((d - std::floor(d)) * 1000) % 1000;
}

gathered_dots gather_dots(const std::vector<dot_image>& images) {
  std::vector<grid> grids;
  std::unordered_map<grid_key, std::size_t, grid_key_hash> by_key;
  double used = 0;  // bytes of the images gathered so far
  const auto start = [&](std::size_t i) {
    const dot_image& im = images[i];
    grid g;
    g.x = im.x;
    g.top = im.top;
    g.dot_width = im.dot_width;
    g.dot_height = im.dot_height;
    g.right = static_cast<long>(im.width);
    g.bottom = static_cast<long>(im.rows);
    g.members.push_back(i);
    g.at.emplace_back(0, 0);
    grids.push_back(std::move(g));
    return grids.size() - 1;
  };
  for (std::size_t i = 0; i < images.size(); ++i) {
    const dot_image& im = images[i];
    if (im.rows == 0 || im.width == 0) continue;  // nothing to draw
    if (!(im.dot_width > 0) || !(im.dot_height > 0)) {
      start(i);  // on no grid: alone
      continue;
    }
    const grid_key key{std::llround(im.dot_width * 1e9), std::llround(im.dot_height * 1e9),
                       phase(im.x, im.dot_width), phase(im.top, im.dot_height)};
    const auto found = by_key.find(key);
    if (found == by_key.end()) {
      by_key.emplace(key, start(i));
      continue;
    }
    grid& g = grids[found->second];
    long col = 0, row = 0;
    const bool on_grid = std::fabs(g.dot_width - im.dot_width) <= size_tolerance &&
                         std::fabs(g.dot_height - im.dot_height) <= size_tolerance &&
                         whole_dots(im.x, g.x, g.dot_width, &col) &&
                         whole_dots(im.top, g.top, g.dot_height, &row);
    const long left = std::min(g.left, col), top = std::min(g.top_row, row);
    const long right = std::max(g.right, col + static_cast<long>(im.width));
    const long bottom = std::max(g.bottom, row + static_cast<long>(im.rows));
    const double bytes =
        static_cast<double>((right - left + 7) / 8) * static_cast<double>(bottom - top);
    if (!on_grid || right - left > max_gathered_side || bottom - top > max_gathered_side ||
        used + bytes - g.bytes > static_cast<double>(max_gathered_bytes)) {
      start(i);  // alone
      continue;
    }
    used += bytes - g.bytes;
    g.bytes = bytes;
    g.left = left;
    g.top_row = top;
    g.right = right;
    g.bottom = bottom;
    g.members.push_back(i);
    g.at.emplace_back(col, row);
  }
  gathered_dots out;
  std::vector<bool> alone(images.size(), false);
  for (const grid& g : grids) {
    if (g.members.size() == 1) {
      alone[g.members[0]] = true;
      continue;
    }
    dot_image im;
    im.x = g.x + static_cast<double>(g.left) * g.dot_width;
    im.top = g.top + static_cast<double>(g.top_row) * g.dot_height;
    im.dot_width = g.dot_width;
    im.dot_height = g.dot_height;
    im.width = static_cast<std::size_t>(g.right - g.left);
    im.rows = static_cast<std::size_t>(g.bottom - g.top_row);
    im.bits.assign(im.row_bytes() * im.rows, 0);
    for (std::size_t k = 0; k < g.members.size(); ++k)
      put(images[g.members[k]], g.at[k].first - g.left, g.at[k].second - g.top_row, im.bits.data(),
          im.row_bytes());
    out.gathered.push_back(std::move(im));
  }
  for (std::size_t i = 0; i < images.size(); ++i)
    if (alone[i]) out.unchanged.push_back(&images[i]);
  return out;
}

}  // namespace qv::preview
