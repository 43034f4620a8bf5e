// SPDX-License-Identifier: Apache-2.0
// A gray image laid out on the page as PAPPL 1.3's papplJobFilterImage
// lays it out without smoothing (its orientation, scaling, centring and
// nearest-pixel sampling, every page row the same bytes), but with every
// pixel's place worked out once for the page instead of at each row, and
// a row that is the image's own run of pixels copied whole.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <vector>

namespace qv::printer_app {

// Where each of the page's image pixels comes from.
struct image_placement {
  ipp_orient_t orientation = IPP_ORIENT_PORTRAIT;  // as PAPPL resolves it
  pappl_scaling_t scaling = PAPPL_SCALING_AUTO;    // as PAPPL resolves it
  int first_row = 0, end_row = 0;                  // page rows [first_row, end_row) show the image,
  int first_column = 0, end_column = 0;            // in columns [first_column, end_column)
  // Page row y, column x shows the image's pixel
  // row_start[y - first_row] + column_step[x - first_column].
  std::vector<std::ptrdiff_t> row_start, column_step;
  bool runs = false;  // column_step is 0, 1, 2...: a row's pixels are one run
};

// The placement of a width x height gray image (`ppi` as recorded, 0 when
// none is) on the page of `options`, with print-scaling and orientation
// as in `options`. False when the page or the image is one this layout
// leaves to PAPPL: a line that is not a byte a pixel of white 255, an
// empty printable area or image size, a pixel outside the image.
bool place_image(const pappl_pr_options_t& options, int width, int height, int ppi,
                 image_placement* out);

// Page row `y` (first_row <= y < end_row) of the image: its columns from
// first_column to end_column written into `line`.
void placed_row(const image_placement& p, const unsigned char* pixels, int y, unsigned char* line);

// The image printed through the printer's raster callbacks as
// papplJobFilterImage prints it without smoothing, every copy; when
// place_image refuses it, papplJobFilterImage prints it.
bool print_placed_image(pappl_job_t* job, pappl_device_t* device, pappl_pr_options_t* options,
                        const unsigned char* pixels, int width, int height, int ppi);

}  // namespace qv::printer_app
