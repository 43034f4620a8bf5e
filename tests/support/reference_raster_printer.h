// SPDX-License-Identifier: Apache-2.0
// The page-image rules of raster_printer.h done the plain way, a pixel and
// a division at a time: each dot's darkness is the average of its span of
// pixels, each row of dots the average of its lines, dithered by the
// matrix. The fast paths of src/graphics must print the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster_printer.h"

namespace qv::test {

struct reference_page {
  graphics::page_image image;
  std::vector<std::vector<std::uint8_t>> lines;  // line_bytes(image) each
  graphics::dither_matrix dither;
};

// These pages on sheets of `sheet`, the whole job's bytes.
std::string reference_raster_job(family_id family, graphics::sheet_size sheet,
                                 const std::vector<reference_page>& pages);

// One page of these lines.
std::string reference_raster_job(family_id family, graphics::sheet_size sheet,
                                 const graphics::page_image& image,
                                 const std::vector<std::vector<std::uint8_t>>& lines,
                                 const graphics::dither_matrix& dither);

}  // namespace qv::test
