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
// Finished sheets go to a sheet_sink as they are put out.
#pragma once

#include <cstddef>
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
};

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

struct layout {
  family fam = family::epson;
  std::vector<sheet> sheets;
  std::size_t sheets_not_kept = 0;  // put out past max_sheets
};

// A sink that keeps the first max_sheets sheets in a layout and counts the rest.
class layout_sink : public sheet_sink {
 public:
  explicit layout_sink(layout& out) : out_(out) {}
  void take(sheet&& s) override;

 private:
  layout& out_;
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
