// SPDX-License-Identifier: Apache-2.0
// Bit-image pages of the dot-matrix printers: lines of dots gathered into
// bands of eight, one pass of the print head each, with the paper fed
// between the passes. The printer language (escp_graphics.h,
// proprinter_graphics.h) writes the pass and the feed; this file decides
// which bands are printed and how far the paper moves.
//
// A line of dots is packed eight dots a byte, the first dot in the high bit,
// a set bit black (PWG raster's black_1 layout). A band is printed at the
// head's line: column bytes with the band's first line in bit 7 (the top
// pin) and its eighth in bit 0; a band without a dot is not printed but fed
// over. Lines are 1/72 inch apart, the pins' pitch: a band is 24/216 inch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::graphics {

inline constexpr int band_lines = 8;       // lines of dots a pass prints
inline constexpr int feed_units = 216;     // feeds count in 1/216 inch
inline constexpr int line_feed_units = 3;  // 1/72 inch between lines

// The columns of one band: column c gets bit 7 - k from dot c of line k.
// `lines` holds `count` (<= 8) lines of `width` dots; lines past `count`
// are blank. Fills `columns` (width bytes) and returns how many columns
// reach the last one with a dot: 0 for a blank band.
std::size_t band_columns(const std::uint8_t* const* lines, int count, std::size_t width,
                         std::uint8_t* columns);

// What a language writes: one pass of `count` column bytes at the head's
// line, starting at the left-most column and ending with the head back
// there; and a feed of `units` / 216 inch (> 0), in as many commands as it
// takes.
struct dot_language {
  void (*pass)(const std::uint8_t* columns, std::size_t count, std::string& out);
  void (*feed)(int units, std::string& out);
};

// One page being printed, band by band.
struct dot_page {
  dot_language language{};
  std::size_t width = 0;           // dots a line, at most the carriage's
  std::size_t line_bytes = 0;      // (width + 7) / 8
  std::vector<std::uint8_t> band;  // band_lines lines of line_bytes
  int lines_held = 0;              // lines of the band so far
  int pending_feed = 0;            // 1/216 inch fed before the next pass
  std::vector<std::uint8_t> columns;
};

// Starts a page of lines `width` dots wide, the head at the top of form.
void dot_page_start(dot_page& page, dot_language language, std::size_t width);
// Adds the next line (line_bytes bytes; bits past `width` are ignored),
// writing a pass to `out` when it completes a band with dots.
void dot_page_line(dot_page& page, const std::uint8_t* line, std::string& out);
// Prints what is left of the last band. Feeds after the last pass are not
// written: the form feed that ends the page goes to the next top of form.
void dot_page_end(dot_page& page, std::string& out);

// The commands that make a form `length` / 216 inch long with the current
// line the top of form: ESC C NUL n when it is whole inches, else the line
// spacing ESC 3 s and ESC C m for the s * m nearest to the length (s up to
// 255, m up to 127), the nearest lengths tried from the smallest spacing.
// Both command sets read them alike.
void form_length(int length, std::string& out);

}  // namespace qv::graphics
