// SPDX-License-Identifier: Apache-2.0
// A gray image reduced while it is decoded, a row at a time: each block of
// factor x factor pixels (fewer at the right and bottom edges) averaged
// into one, so that an image of any declared size takes no more memory
// than its reduced rows, which the page it is printed on bounds. A factor
// of 1 keeps the image as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::printer_app {

struct image_reduction {
  std::size_t factor = 1;
  std::size_t in_width = 0, in_height = 0;  // of the decoded image
  std::size_t width = 0, height = 0;        // of the reduced image
  std::vector<std::uint64_t> sum;           // of the reduced row being made
  std::size_t rows_summed = 0;              // into it
  std::size_t rows_in = 0;                  // decoded rows taken
  std::vector<unsigned char> pixels;        // the reduced rows so far, a byte a pixel
};

// The least factor that brings width and height both within `most`.
std::size_t reduction_factor(std::size_t width, std::size_t height, std::size_t most);

// Starts an image of width x height pixels reduced by `factor` (at least 1).
void start_reduction(image_reduction& r, std::size_t width, std::size_t height, std::size_t factor);

// The image's next row: in_width bytes, 0 black to 255 white. Rows past
// in_height are ignored.
void add_row(image_reduction& r, const unsigned char* gray);

// Bytes of memory the reduction of an image of width x height by `factor`
// holds at most.
std::size_t reduction_bytes(std::size_t width, std::size_t height, std::size_t factor);

}  // namespace qv::printer_app
