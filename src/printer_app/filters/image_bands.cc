// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/image_bands.h"

#include <algorithm>

namespace qv::printer_app {

namespace {

// Averages a gray image down in blocks while its rows arrive. start_reduction must run first to
// size the sums and output; add_row then gathers rows into the sums, and put_row appends the
// averages and clears them for the next block. Sizes round up, so 10 pixels by a factor of 4 give
// 3.
std::size_t reduced(std::size_t n, std::size_t factor) { return (n + factor - 1) / factor; }

// The reduced row from the sums, appended.
void put_row(image_reduction& r) {
  for (std::size_t c = 0; c < r.width; ++c) {
    // The last block may be narrower: for width 10 and factor 4, column 2 averages 10 - 8 = 2
    // pixels.
    const std::size_t columns = std::min(r.factor, r.in_width - c * r.factor);
    r.pixels.push_back(static_cast<unsigned char>(r.sum[c] / (columns * r.rows_summed)));
  }
  std::fill(r.sum.begin(), r.sum.end(), std::uint64_t{0});
  r.rows_summed = 0;
}

}  // namespace

std::size_t reduction_factor(std::size_t width, std::size_t height, std::size_t most) {
  // Avoids a division by zero in reduced.
  if (most == 0) return 1;
  // For 1000 x 700 within 300, the larger of 4 and 3 is taken.
  return std::max<std::size_t>({1, reduced(width, most), reduced(height, most)});
}

void start_reduction(image_reduction& r, std::size_t width, std::size_t height,
                     std::size_t factor) {
  r.factor = std::max<std::size_t>(factor, 1);
  r.in_width = width;
  r.in_height = height;
  r.width = reduced(width, r.factor);
  r.height = reduced(height, r.factor);
  r.sum.assign(r.width, 0);
  r.rows_summed = r.rows_in = 0;
  r.pixels.clear();
  r.pixels.reserve(r.width * r.height);
}

void add_row(image_reduction& r, const unsigned char* gray) {
  if (r.rows_in >= r.in_height) return;
  ++r.rows_in;
  if (r.factor == 1) {
    r.pixels.insert(r.pixels.end(), gray, gray + r.in_width);
    return;
  }
  for (std::size_t x = 0; x < r.in_width; ++x) r.sum[x / r.factor] += gray[x];
  ++r.rows_summed;
  // The second test flushes a bottom block shorter than factor rows.
  if (r.rows_summed == r.factor || r.rows_in == r.in_height) put_row(r);
}

std::size_t reduction_bytes(std::size_t width, std::size_t height, std::size_t factor) {
  factor = std::max<std::size_t>(factor, 1);
  return reduced(width, factor) * reduced(height, factor) +
         reduced(width, factor) * sizeof(std::uint64_t);
}

}  // namespace qv::printer_app
