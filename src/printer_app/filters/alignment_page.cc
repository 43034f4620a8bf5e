// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/alignment_page.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/raster_language.h"
#include "pages/layout.h"

namespace qv::printer_app {

namespace {

constexpr int page_lines = 75;  // the default body lines, for the body's spacing
constexpr size_t name_limit = 40;
// The frame, in inches.
constexpr double frame_left = 1.0;  // from column 1
constexpr double frame_width = 1.0;
constexpr double frame_height = 0.5;
constexpr double frame_stroke = 1.0 / 60;

// A line of `columns` blanks with "+" in the first and the last column and
// `text` from the third.
std::string corner_line(int columns, const std::string& text) {
  std::string line(static_cast<size_t>(columns), ' ');
  line.front() = '+';
  line.back() = '+';
  const std::string shown = text.substr(0, line.size() - 4);
  line.replace(2, shown.size(), shown);
  return line;
}

// The tens digit of every tenth column (units = false) or the units digit
// of every column.
std::string column_numbers(int columns, bool units) {
  std::string line;
  for (int column = 1; column <= columns; ++column) {
    if (units)
      line += static_cast<char>('0' + column % 10);
    else
      line += column % 10 == 0 ? static_cast<char>('0' + column / 10 % 10) : ' ';
  }
  return line;
}

std::string shown_name(const char* name) {
  std::string shown;
  for (const char* c = name ? name : ""; *c && shown.size() < name_limit; ++c) {
    if (*c >= 0x20 && *c < 0x7F) shown += *c;
  }
  return shown;
}

// Where a family's bit-image lines begin, in inches from the sheet's top:
// at the print head's line on the dot-matrix printers (at_head: the head
// stands on the first body line), and in PCL at the raster picture's origin,
// the top margin of half an inch that the text set-up keeps. In the
// families' order (family.h).
constexpr double at_head = -1;
constexpr double picture_origin[family_count] = {at_head, 0.5, at_head};
static_assert(static_cast<int>(family_id::epson) == 0 && static_cast<int>(family_id::hp) == 1 &&
              static_cast<int>(family_id::ibm) == 2);

// The frame in the family's bit-image graphics, its outer top left corner on
// the first body line, frame_left inches right of column 1. The picture
// ends as the language ends a page, but for the form feed: the sheet goes
// on in text.
void write_frame(const printer_family& family, std::string& out) {
  const graphics::raster_language& language = graphics::raster_language_of(family.id);
  const auto dots = [](double inches, int dpi) {
    return static_cast<size_t>(std::lround(inches * dpi));
  };
  const size_t left = dots(family.geometry.left + frame_left, language.dpi_x);
  const size_t width = dots(frame_width, language.dpi_x);
  const size_t height = dots(frame_height, language.dpi_y);
  const size_t across = std::max<size_t>(1, dots(frame_stroke, language.dpi_x));
  const size_t down = std::max<size_t>(1, dots(frame_stroke, language.dpi_y));
  const size_t line_width = left + width;
  std::vector<uint8_t> line((line_width + 7) / 8);
  const auto set = [&](size_t from, size_t to) {
    for (size_t c = from; c < to; ++c) line[c / 8] |= static_cast<uint8_t>(0x80u >> (c % 8));
  };

  // The page sends no page size: the printer lays it out on the logical
  // page of the paper it has, the text and the picture alike (on A4 the
  // LaserJet's stands 4 dots left of Letter's). The dots are counted on
  // Letter's, where the geometry measures column 1, so that the frame
  // stands an inch right of column 1 on every paper; counted on the loaded
  // paper's, it would stand 4 dots off the text on A4.
  graphics::raster_state state;
  language.page_start(state, line_width, out);
  const double origin = picture_origin[static_cast<int>(family.id)];
  if (origin != at_head) {
    const std::vector<uint8_t> blank(line.size());
    for (size_t row = dots(family.geometry.body_top - origin, language.dpi_y); row > 0; --row)
      language.page_line(state, blank.data(), out);
  }
  for (size_t row = 0; row < height; ++row) {
    std::fill(line.begin(), line.end(), 0);
    if (row < down || row >= height - down) {
      set(left, left + width);
    } else {
      set(left, left + across);
      set(left + width - across, left + width);
    }
    language.page_line(state, line.data(), out);
  }
  std::string end;
  language.page_end(state, end);
  if (!end.empty() && end.back() == '\f') end.pop_back();
  out += end;
}

void line(std::string& out, const std::string& text) {
  out += text;
  out += "\r\n";
}

}  // namespace

std::string alignment_page(const printer_family& family, const char* printer_name) {
  family_bytes bytes{};
  family.build(page_lines, &bytes);
  const int columns = family.ruler_columns;
  const std::string ruler(header_ruler(), static_cast<size_t>(columns));

  std::string out(bytes.setup, bytes.setup_length);
  out += bytes.fresh_page_start;
  line(out, corner_line(columns, "QUIVAN alignment page: " + shown_name(printer_name)));
  line(out, ruler);
  line(out, column_numbers(columns, false));
  line(out, column_numbers(columns, true));
  out += bytes.body_start;
  write_frame(family, out);
  out += bytes.page_end;
  out += corner_line(columns,
                     "footer line; above, on the first body line: a 1 x 1/2 inch frame "
                     "of bit-image graphics");
  out += '\f';
  return out;
}

}  // namespace qv::printer_app
