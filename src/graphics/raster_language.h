// SPDX-License-Identifier: Apache-2.0
// A printer family's bit-image graphics behind one shape, so that a print
// job of page images needs to know nothing of the language: the dots an
// inch it prints at, the widest line it takes, and the bytes before the
// first page, around each page and after the last. Lines are packed as in
// dot_bands.h and start at the sheet's left edge; the first line is the
// sheet's top. The table follows the families' order (family.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/dot_bands.h"
#include "graphics/pcl_raster.h"
#include "printer/family.h"

namespace qv::graphics {

struct sheet_size {
  double width, height;  // inches
};

// What one job's pages need between calls: the page being printed.
struct raster_state {
  sheet_size sheet{8.5, 11};
  dot_page dots;
  pcl_page pcl;
};

struct raster_language {
  int dpi_x, dpi_y;
  std::size_t max_width;  // dots of a line the printer takes from the sheet's left edge
  void (*job_start)(raster_state& state, sheet_size sheet, std::string& out);
  void (*page_start)(raster_state& state, std::size_t width, std::string& out);
  void (*page_line)(raster_state& state, const std::uint8_t* line, std::string& out);
  void (*page_end)(raster_state& state, std::string& out);
  void (*job_end)(raster_state& state, std::string& out);
};

extern const raster_language raster_languages[family_count];

inline const raster_language& raster_language_of(family_id id) {
  return raster_languages[static_cast<int>(id)];
}

// The PCL sheet of a size: A4 when it is 210 mm wide, else Letter.
const pcl_sheet& pcl_sheet_of(sheet_size sheet);

}  // namespace qv::graphics
