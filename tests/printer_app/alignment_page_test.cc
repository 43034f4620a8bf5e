// SPDX-License-Identifier: Apache-2.0
// The alignment page of each family, read back by the preview's interpreter
// of that family: every line where the family's page geometry puts the
// formatter's pages, the corners in the first column and the ruler's last,
// the ruler and the column numbers whole, a frame of bit-image graphics on
// the first body line, nothing outside the printable area, one sheet.
#include "printer_app/filters/alignment_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/raster_language.h"
#include "preview/interpret.h"
#include "support/whole_stream.h"

namespace {

using qv::preview::text_run;

// The sheet's text as lines of columns (column 1 at `column1` inches), keyed by where each line
// stands (the top of the print line on the dot-matrix printers, the baseline in PCL) in 1/1000
// inch.
std::map<long, std::string> lines_of(const qv::preview::sheet& s, const qv::printer_family& f,
                                     double column1) {
  std::map<long, std::string> lines;
  const double cell = 1.0 / f.geometry.pitch;
  for (const text_run& r : s.runs) {
    EXPECT_NEAR(r.pitch, cell, 1e-6);
    const double at = f.id == qv::family_id::hp ? r.baseline : r.top;
    std::string& line = lines[std::lround(at * 1000)];
    const long first = std::lround((r.x - column1) / cell);
    EXPECT_GE(first, 0);
    for (size_t i = 0; i < r.text.size(); ++i) {
      const size_t column = static_cast<size_t>(first) + i;
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column] = static_cast<char>(r.text[i]);
    }
  }
  return lines;
}

long thousandths(double inches) { return std::lround(inches * 1000); }

// On Letter and on A4 paper: the page's bytes are the same, and the
// printer stands the text on the logical page of the paper it has (on A4
// the LaserJet's is 4 dots further left), the frame with it.
TEST(AlignmentPage, EachFamilyShowsWhereItsPagesStand) {
  std::vector<std::pair<const qv::printer_family*, qv::preview::paper>> rows;
  for (const qv::printer_family& f : qv::families) {
    for (const qv::preview::paper& paper : {qv::preview::letter_paper, qv::preview::a4_paper})
      rows.push_back({&f, paper});
  }
  for (const auto& [family, paper] : rows) {
    const qv::printer_family& f = *family;
    SCOPED_TRACE(std::string(f.name) + " on " + paper.name);
    // Control bytes and bytes beyond ASCII are left out of the name shown.
    const std::string page = qv::printer_app::alignment_page(f, "lx300\x1b\x01-b\xc3\xa9");
    const qv::preview::layout l = qv::preview::interpret(page, f.id, paper);
    ASSERT_EQ(l.sheets.size(), 1u);
    // Column 1, where the corners stand: on Letter where the family's
    // geometry has it.
    double column1 = 99;
    for (const text_run& r : l.sheets[0].runs) column1 = std::min(column1, r.x);
    if (std::string(paper.name) == "letter") {
      EXPECT_NEAR(column1, f.geometry.left, 1e-3);
    }
    EXPECT_TRUE(qv::preview::outside_warnings(l).empty())
        << qv::preview::outside_warnings(l).front();
    const std::map<long, std::string> lines = lines_of(l.sheets[0], f, column1);
    const size_t columns = static_cast<size_t>(f.ruler_columns);
    const auto line_at = [&](double inches) {
      const auto it = lines.find(thousandths(inches));
      return it == lines.end() ? std::string("(no line)") : it->second;
    };

    const std::string top = line_at(f.geometry.header);
    EXPECT_EQ(top.rfind("+ QUIVAN alignment page: lx300-b", 0), 0u) << top;
    EXPECT_EQ(top.size(), columns) << "a corner in the ruler's last column";
    EXPECT_EQ(top.back(), '+');
    // The header's next three lines, 1/8 inch apart as on every page.
    std::string ruler = "========:";
    while (ruler.size() < columns) ruler += ruler.size() % 10 == 8 ? '+' : '=';
    EXPECT_EQ(line_at(f.geometry.header + 0.125), ruler);
    std::string tens, units;
    for (size_t c = 1; c <= columns; ++c) {
      tens += c % 10 == 0 ? static_cast<char>('0' + c / 10 % 10) : ' ';
      units += static_cast<char>('0' + c % 10);
    }
    while (tens.back() == ' ') tens.pop_back();
    EXPECT_EQ(line_at(f.geometry.header + 0.25), tens);
    EXPECT_EQ(line_at(f.geometry.header + 0.375), units);
    // The frame: its outer edges 1 x 1/2 inch, its top left corner on the
    // first body line an inch right of column 1, its inside blank; each
    // within a dot of the family's graphics.
    const qv::graphics::raster_language& graphics = qv::graphics::raster_language_of(f.id);
    const double dot_x = 1.0 / graphics.dpi_x, dot_y = 1.0 / graphics.dpi_y;
    double left = 99, upper = 99, right = -1, bottom = -1;
    bool inside_blank = true;
    for (const qv::preview::dot_image& im : l.sheets[0].images)
      for (size_t r = 0; r < im.rows; ++r)
        for (size_t c = 0; c < im.width; ++c) {
          if (!im.dot(c, r)) continue;
          const double x = im.x + c * im.dot_width, y = im.top + r * im.dot_height;
          left = std::min(left, x);
          upper = std::min(upper, y);
          right = std::max(right, x + im.dot_width);
          bottom = std::max(bottom, y + im.dot_height);
          if (x > column1 + 1.1 && x < column1 + 1.9 && y > f.geometry.body_top + 0.1 &&
              y < f.geometry.body_top + 0.4)
            inside_blank = false;
        }
    EXPECT_NEAR(left, column1 + 1.0, dot_x);
    EXPECT_NEAR(right - left, 1.0, dot_x);
    EXPECT_NEAR(upper, f.geometry.body_top, dot_y);
    EXPECT_NEAR(bottom - upper, 0.5, dot_y);
    EXPECT_TRUE(inside_blank);
    const std::string footer = line_at(f.geometry.footer);
    EXPECT_EQ(footer.rfind("+ footer line", 0), 0u) << footer;
    EXPECT_EQ(footer.size(), columns);
    EXPECT_EQ(footer.back(), '+');
  }
}

}  // namespace
