// SPDX-License-Identifier: Apache-2.0
// Page images, as a client sends them, printed in a family's bit-image
// language (raster_language.h). The lines come in the client's pixels and
// resolution; each is turned into darkness, averaged over the family's
// dots (or repeated, where the image has fewer pixels than the printer has
// dots) and dithered to black dots by a 16 x 16 threshold matrix: a dot is
// black when its darkness (0 white to 255 black) is above the matrix's
// value at its place, full black always. The image's top left pixel is the
// sheet's top left corner; what the printer cannot reach is left out.
//
// Where the image's grid is the printer's, a line's darkness is taken
// straight from its pixels (a line of 1-bit pixels on a row of its own
// becomes the row of dots as it is); elsewhere each dot averages the
// pixels of its span, worked out once a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster_language.h"

namespace qv::graphics {

enum class pixel_format {
  black_1,  // a bit a pixel, set is black
  white_1,  // a bit a pixel, set is white
  black_8,  // a byte a pixel, 0 white to 255 black
  gray_8,   // a byte a pixel, 0 black to 255 white
  rgb_24,   // three bytes a pixel, red, green, blue, 255 white
};

struct page_image {
  pixel_format format = pixel_format::gray_8;
  std::size_t width = 0, height = 0;  // pixels
  int dpi_x = 0, dpi_y = 0;           // pixels an inch, > 0
};

using dither_matrix = std::uint8_t[16][16];

struct raster_printer {
  const raster_language* language = nullptr;
  raster_state state;
  page_image image;
  std::uint8_t dither[16][16] = {};
  std::size_t width = 0, height = 0;          // the page in the printer's dots
  std::vector<std::uint32_t> column_start;    // for every dot, its first pixel; one more at the end
  bool same_columns = false;                  // a dot a pixel across: no averaging
  std::size_t pair_columns = 0;               // dots of two pixels each, from the first
  bool single_columns = false;                // every dot of one pixel (a coarser image)
  std::vector<std::uint64_t> column_inverse;  // of each dot's pixel count, 2^48 / count rounded up
  std::vector<std::uint8_t> pixel_dark;       // of the image's line, a value per pixel
  std::size_t row = 0;                        // the next row of dots
  std::size_t pixel_rows = 0;                 // of the image so far
  std::vector<std::uint8_t> darkness;         // of the image's line, a value per dot
  std::vector<std::uint32_t> sum;             // of the dots' darkness over the rows of the next row
  std::uint32_t rows_summed = 0;
  std::vector<std::uint8_t> dots;  // the next line of dots
};

// Before the first page, on a sheet of this size.
void raster_job_start(raster_printer& p, family_id family, sheet_size sheet, std::string& out);
// A page of this image, dithered by `dither`.
void raster_page_start(raster_printer& p, const page_image& image, const dither_matrix& dither,
                       std::string& out);
// The image's next line, in its format; lines past its height are ignored.
void raster_page_line(raster_printer& p, const std::uint8_t* line, std::string& out);
void raster_page_end(raster_printer& p, std::string& out);
void raster_job_end(raster_printer& p, std::string& out);

// Bytes a line of the image takes.
std::size_t line_bytes(const page_image& image);

}  // namespace qv::graphics
