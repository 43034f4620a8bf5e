// SPDX-License-Identifier: Apache-2.0
// The pixels of a CUPS or PWG raster page, as libcups's page header gives
// them (PAPPL hands a driver that header; the CUPS raster filter reads
// it), in the graphics' terms. For the front ends that read such pages;
// the graphics themselves need no print system.
#pragma once

#include <cups/raster.h>

#include "graphics/raster_printer.h"
#include "raster/header_numbers.h"

namespace qv::graphics {

// The header's pixels into *format: a bit or a byte of black or gray (one
// colour of as many bits), or three bytes of RGB, in chunky order. False,
// *format unchanged, for any other pixels.
inline bool pixel_format_of(const cups_page_header2_t& h, pixel_format* format) {
  const unsigned space = raster::colour_space_of(h);
  const bool black = space == CUPS_CSPACE_K;
  const bool gray = space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW;
  const bool rgb =
      space == CUPS_CSPACE_RGB || space == CUPS_CSPACE_SRGB || space == CUPS_CSPACE_ADOBERGB;
  if (raster::colour_order_of(h) != CUPS_ORDER_CHUNKED) return false;
  const bool one_colour = h.cupsNumColors <= 1 && h.cupsBitsPerColor == h.cupsBitsPerPixel;
  if ((black || gray) && one_colour && h.cupsBitsPerPixel == 1)
    *format = black ? pixel_format::black_1 : pixel_format::white_1;
  else if ((black || gray) && one_colour && h.cupsBitsPerPixel == 8)
    *format = black ? pixel_format::black_8 : pixel_format::gray_8;
  else if (rgb && h.cupsBitsPerPixel == 24 && h.cupsBitsPerColor == 8)
    *format = pixel_format::rgb_24;
  else
    return false;
  return true;
}

}  // namespace qv::graphics
