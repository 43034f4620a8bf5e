// SPDX-License-Identifier: Apache-2.0
// The layout model of a printer byte stream: every sheet of paper that the
// printer puts out, each with the runs of text on it, in inches.
//
// Coordinates are inches from the sheet's top left corner as the sheet is
// read. A run is a sequence of characters in cells of one pitch on one line;
// runs never start or end with a blank unless it is underlined.
// sheet_builder places characters one at a time: it merges neighbours into
// runs, and counts every character that does not lie wholly inside the
// printable area, by the edge it crosses; a character wholly outside is
// counted but kept out of the runs, because it never reaches the paper.
// A sheet holds at most max_characters_per_sheet characters in its runs, so
// that a stream that never ejects (overprinting one line forever) cannot
// fill the memory; the characters past that are counted, not kept.
// Bit images (dot-matrix passes, PCL raster rows) are kept as blocks of
// dots; a row that continues the block before it (same place across, same
// dots, right below) joins it. A sheet keeps at most max_image_bytes_per_sheet
// bytes of them; the rows past that are counted, not kept.
// Finished sheets go to a sheet_sink as they are put out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "printer/family.h"

namespace qv::preview {

// The printer families, named and ordered as the formatter's records have them.
using family = qv::family_id;

struct paper {
  const char* name;
  double width;   // inches
  double height;  // inches
};
inline constexpr paper letter_paper{"letter", 8.5, 11.0};
inline constexpr paper a4_paper{"a4", 210.0 / 25.4, 297.0 / 25.4};

struct area {
  double left, top, right, bottom;  // inches from the top left corner
};

struct text_run {
  double x = 0;         // left edge of the first cell
  double top = 0;       // top of the cells
  double baseline = 0;  // baseline of the characters
  double pitch = 0;     // cell width
  double height = 0;    // cell height
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::u32string text;  // the characters, one per cell
  double end() const { return x + pitch * static_cast<double>(text.size()); }
};

// A block of dots on the sheet: rows of `width` dots packed eight a byte
// from the high bit, a set bit a black dot of dot_width by dot_height
// inches, dot c of row r with its top left corner at (x + c * dot_width,
// top + r * dot_height).
struct dot_image {
  double x = 0, top = 0;                 // inches
  double dot_width = 0, dot_height = 0;  // inches
  std::size_t width = 0;                 // dots a row
  std::size_t rows = 0;
  std::vector<std::uint8_t> bits;  // rows * row_bytes()
  std::size_t row_bytes() const { return (width + 7) / 8; }
  bool dot(std::size_t c, std::size_t r) const {
    return bits[r * row_bytes() + c / 8] & (0x80u >> (c % 8));
  }
};

struct edge_counts {
  long left = 0, right = 0, top = 0, bottom = 0;
  long total() const { return left + right + top + bottom; }
};

struct sheet {
  double width = 0, height = 0;
  area printable{};
  std::vector<text_run> runs;
  edge_counts outside;          // characters not wholly on the printable area
  long characters_kept = 0;     // characters put in the runs, blanks included
  long characters_dropped = 0;  // past max_characters_per_sheet: counted, not kept
  std::vector<dot_image> images;
  std::size_t image_bytes = 0;         // of the images kept: their dots and records
  std::size_t image_rows_dropped = 0;  // past max_image_bytes_per_sheet
};

// The most bytes of bit images a sheet keeps: a full legal sheet at 600 dpi
// needs 6.3 MB.
inline constexpr std::size_t max_image_bytes_per_sheet = 64u << 20;

// The most characters a sheet keeps in its runs; a full page of the densest
// text (17 cpi, 8 lines per inch, on legal paper) holds under 16,000.
inline constexpr long max_characters_per_sheet = 100000;

// No more sheets than this are shown; a stream can ask for any number.
inline constexpr std::size_t max_sheets = 100000;

// Where sheets go as the interpreter puts them out, one at a time.
class sheet_sink {
 public:
  virtual ~sheet_sink() = default;
  virtual void take(sheet&& s) = 0;
};

// One character cell as an interpreter places it, in inches.
struct cell {
  double x, top, baseline, pitch, height;
  bool bold = false, italic = false, underline = false;
};

enum class edge { left, right, top, bottom };

class sheet_builder {
 public:
  explicit sheet_builder(sheet_sink& out) : out_(out) {}
  // Sets the size and printable area of this and of every later sheet.
  void set_sheet(double width, double height, area printable);
  // Places one character; a blank only extends a run (or is kept when
  // underlined) and never counts as outside.
  void place(char32_t c, const cell& at);
  // Counts a character that the printer dropped at the given edge; it
  // leaves no mark.
  void lost(edge e);
  // Notes a mark that is not text (a bit image), so the sheet is put out.
  void mark() { marked_ = true; }
  // One row of `width` dots (packed as in dot_image) of dot_width by
  // dot_height inches, its top left at (x, top); marks the sheet. A row
  // without a dot only marks it.
  void image_row(double x, double top, double dot_width, double dot_height, std::size_t width,
                 const std::uint8_t* row);
  // True once a character (even one off the printable area) or a mark has
  // been placed on the current sheet.
  bool marked() const { return marked_; }
  // Puts the current sheet out, marked or blank, and starts the next one.
  void eject();
  // Puts the current sheet out if it is marked; call once at the end.
  void finish();

 private:
  void count(edge e);
  void keep(text_run& r, char32_t c);
  sheet_sink& out_;
  sheet current_{};
  bool marked_ = false;
};

}  // namespace qv::preview
