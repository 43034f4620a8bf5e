// SPDX-License-Identifier: Apache-2.0
// The raster filter's work: the pages of a CUPS raster stream, as the
// print system's raster filters make them from PDF, PostScript and
// pictures for a QUIVAN queue, printed in the family's bit-image graphics
// (graphics/raster_printer.h, the encoders the printer application uses).
// A page's image covers the sheet of its PageSize from the top left
// corner, or, when it is the size of its imaging bounding box
// (cupsImagingBBox, else ImagingBoundingBox), as the print system's
// filters make it for a PPD with an imageable area, that box alone, which
// is placed where the box says. Pages of one bit (black or white), eight bits
// (black or gray) and 24-bit RGB are taken; eight-bit and colour pages are
// dithered by a 16 x 16 ordered matrix. The sheet of the first page is the
// job's: the LaserJet's page size and the dot-matrix form length are set
// once, before it.
#pragma once

#include <cups/raster.h>

#include <cstddef>
#include <cstdint>

#include "printer/family.h"
#include "raster/raster_stream.h"

namespace qv::cups_raster {

// Where the printer stream goes: all n bytes, or -1 with errno set.
using stream_writer = long (*)(void* ctx, const void* data, std::size_t n);

struct raster_outcome {
  bool ok = false;
  long pages = 0;          // pages printed whole
  char message[256] = "";  // why not, when not ok
};

// Called after every page printed whole, with its number from 1.
using page_done = void (*)(void* ctx, long page);

// Prints every page of `in` (read by the program's own reader, opened by
// the caller) for `family` through `write`. Fails on a page header of
// pixels it cannot take (or no resolution), of a side over 100 inches or of
// a line over 16 MiB (as placed on its sheet), on a page cut short and on a
// failed write; what was written stays written. A stream of no pages writes
// nothing and is ok.
raster_outcome print_raster_pages(raster::raster_stream& in, family_id family, stream_writer write,
                                  void* ctx, page_done done = nullptr, void* done_ctx = nullptr);

// The same, the pages read through libcups (cupsRasterReadHeader2 and
// cupsRasterReadPixels), for a caller that has a libcups stream.
raster_outcome print_raster_pages(cups_raster_t* in, family_id family, stream_writer write,
                                  void* ctx, page_done done = nullptr, void* done_ctx = nullptr);

// The 16 x 16 ordered (Bayer) dither matrix of thresholds 0 to 255.
void ordered_dither(std::uint8_t (&matrix)[16][16]);

}  // namespace qv::cups_raster
