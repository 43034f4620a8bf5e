// SPDX-License-Identifier: Apache-2.0
// HP PCL 5 raster graphics at 300 dots an inch. A page of lines of dots
// (packed as in dot_bands.h, one line a sheet wide from the sheet's left
// edge) is sent as one raster picture that starts at the top left corner of
// the logical page (ESC *p0x0Y, ESC *r1A), the sheet's top edge. The dots left of the logical
// page, which the printer cannot place, are dropped. Each row goes in the
// shorter of compression mode 2 (PackBits) and mode 3 (delta row, against
// the row before), with ESC *b#M only when the mode changes; a run of blank
// rows costs one ESC *b#Y, which moves down that many rows and clears the
// row that mode 3 compares against. Blank rows at the end cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::graphics {

inline constexpr int pcl_dpi = 300;
inline constexpr std::size_t pcl_max_line = 2550;  // dots across the widest sheet, Letter

// A sheet as PCL lays it out at 300 dpi: the page size code for ESC &l#A
// and the logical page's left offset and width in dots (portrait).
struct pcl_sheet {
  int size_code;
  int offset;  // dots from the sheet's left edge
  int width;   // dots
};
inline constexpr pcl_sheet pcl_letter{2, 75, 2400};
inline constexpr pcl_sheet pcl_a4{26, 71, 2338};

// Mode 2: `n` bytes of `row` as PackBits into `out` (room for n + n / 128
// + 2 bytes); returns the bytes written. A run of two or more that starts a
// piece is repeated, and a literal piece ends only at a run of three.
std::size_t pack_bits(const std::uint8_t* row, std::size_t n, std::uint8_t* out);
// Mode 3: `row` as its differences from `seed` (both n bytes) into `out`
// (room for 2 * n + n / 255 + 2 bytes); returns the bytes written, 0 when the
// rows are alike.
std::size_t delta_row(const std::uint8_t* row, const std::uint8_t* seed, std::size_t n,
                      std::uint8_t* out);

struct pcl_page {
  std::size_t skip = 0;       // dots of each line before the logical page
  std::size_t width = 0;      // dots of each line printed
  std::size_t row_bytes = 0;  // (width + 7) / 8
  std::vector<std::uint8_t> row, seed, packed, delta;
  int mode = -1;        // the compression in force, -1 none sent
  long blank_rows = 0;  // blank rows not yet moved over
};

// Before the first page: ESC E, the page size (ESC &l#A) and a top margin
// of none (ESC &l0E), so that the raster's top is the sheet's.
void pcl_job_start(const pcl_sheet& sheet, std::string& out);
// Starts a page of lines, each `line_width` dots from the sheet's left edge:
// ESC *t300R ESC *p0x0Y ESC *r1A.
void pcl_page_start(pcl_page& page, const pcl_sheet& sheet, std::size_t line_width,
                    std::string& out);
// The next line ((line_width + 7) / 8 bytes).
void pcl_page_line(pcl_page& page, const std::uint8_t* line, std::string& out);
// ESC *rB and FF.
void pcl_page_end(pcl_page& page, std::string& out);
// After the last page: ESC E.
void pcl_job_end(std::string& out);

}  // namespace qv::graphics
