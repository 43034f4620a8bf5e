// SPDX-License-Identifier: Apache-2.0
// Where the formatter's pages land on paper: the streams the built
// formatter writes, read by the interpreters of the three families on
// Letter and A4 paper, against the page geometry of the family's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "preview/interpret.h"
#include "printer/family.h"
#include "spooled_stream.h"
#include "support.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

using namespace testing;

constexpr double eps = 1e-6;

std::u32string u32(const std::string& s) { return std::u32string(s.begin(), s.end()); }

// The spool file the built formatter writes for NOTES.TXT, `count` lines
// "line 1" to "line <count>", then LAST.TXT, one line, with this many body
// lines a page and a margin of 4.
std::string from_formatter(family fam, int lines, int count) {
  scratch_dir dir;
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  write_file(dir.file("notes.txt"), text);
  write_file(dir.file("last.txt"), "last line\n");
  const char* printer = fam == family::hp ? "HP" : fam == family::ibm ? "PROPRINTER" : "EPSON";
  return spooled_stream(
      dir, {"notes.txt", "last.txt"},
      {std::string("QV_PRINTER=") + printer, "QV_LINES=" + std::to_string(lines), "QV_OFFSET=4"});
}

const text_run& must_find(const layout& l, std::size_t sheet_index, const std::string& text) {
  static const text_run none;
  const text_run* r =
      sheet_index < l.sheets.size() ? find_run(l.sheets[sheet_index], u32(text)) : nullptr;
  if (!r) ADD_FAILURE() << "no run \"" << text << "\" on sheet " << sheet_index;
  return r ? *r : none;
}

// Where the printer places a line: the top of the print line on the
// dot-matrix printers, the baseline in PCL.
double position(family fam, const text_run& r) { return fam == family::hp ? r.baseline : r.top; }

// Every page on a sheet of its own, wholly inside the printable area: the
// two header lines with the file's name ending in the line width's column,
// the footer 12 columns before it,
// the whole ruler, the body lines in one column behind the margin, the
// footer with its number; header, body and footer where the family's
// geometry puts them, on every sheet of every file. The dot-matrix families
// start the run with a form feed and part files by a blank form, as on
// continuous paper.
void check_pages(family fam, const paper& loaded, int lines) {
  SCOPED_TRACE(std::string(family_name(fam)) + " on " + loaded.name + ", " + std::to_string(lines) +
               " lines");
  const qv::printer_family& record = qv::family_of(fam);
  const qv::page_geometry& g = record.geometry;
  const int count = 2 * lines + lines / 2;
  const layout l = interpret(from_formatter(fam, lines, count), std::nullopt, loaded);
  EXPECT_EQ(l.fam, fam) << "the family is detected from the set-up";
  const bool dot_matrix = fam != family::hp;
  // The sheets that hold pages: NOTES.TXT's three, then LAST.TXT's one.
  std::vector<std::size_t> pages = {0, 1, 2, 3};
  if (dot_matrix) pages = {1, 2, 3, 5};
  ASSERT_EQ(l.sheets.size(), pages.back() + 1);
  if (dot_matrix) {
    EXPECT_TRUE(l.sheets[0].runs.empty()) << "the run's leading form";
    EXPECT_TRUE(l.sheets[4].runs.empty()) << "the blank form between files";
  }
  EXPECT_TRUE(outside_warnings(l).empty()) << outside_warnings(l).front();
  const double pitch = 1.0 / g.pitch;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const std::size_t at = pages[page];
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const bool last_file = page == 3;
    const text_run& dtg = must_find(l, at, "print dtg = ");
    EXPECT_NEAR(dtg.pitch, pitch, eps);
    if (loaded.width == letter_paper.width) {
      EXPECT_NEAR(dtg.x, g.left, eps);
    }
    EXPECT_NEAR(position(fam, dtg), g.header, eps) << "the same height on every sheet";
    EXPECT_EQ(dtg.bold, record.double_strike_header);
    const std::string name = last_file ? "LAST.TXT" : "NOTES.TXT";
    const auto named = std::find_if(l.sheets[at].runs.begin(), l.sheets[at].runs.end(),
                                    [&](const text_run& r) { return r.text.ends_with(u32(name)); });
    ASSERT_NE(named, l.sheets[at].runs.end()) << "the file's name is printed";
    EXPECT_NEAR(named->end(), dtg.x + record.line_width * pitch, eps);
    const text_run& ruler = must_find(l, at, "========:");
    EXPECT_EQ(ruler.text.size(), static_cast<std::size_t>(record.ruler_columns));
    EXPECT_NEAR(ruler.x, dtg.x, eps);
    const text_run& footer =
        must_find(l, at, "Page - " + std::to_string(last_file ? 1 : page + 1) + " -");
    EXPECT_NEAR(position(fam, footer), g.footer, eps);
    EXPECT_NEAR(footer.x, dtg.x + (record.line_width - 12) * pitch, eps);
    EXPECT_FALSE(footer.bold);
    // The body: its first line at the body's top, every line 4 columns in.
    const int first = last_file ? 0 : static_cast<int>(page) * lines + 1;
    const std::string first_line = last_file ? "last line" : "line " + std::to_string(first);
    EXPECT_NEAR(position(fam, must_find(l, at, first_line)), g.body_top, eps);
    for (const text_run& r : l.sheets[at].runs) {
      if (r.text.compare(0, 4, U"line") == 0 || r.text.compare(0, 4, U"last") == 0) {
        EXPECT_NEAR(r.x, dtg.x + 4 * pitch, eps) << ascii(r.text);
      }
    }
  }
}

TEST(FormatterStreams, EveryPageLandsWholeOnItsSheet) {
  if (!file_exists(QV_FORMATTER_BINARY)) GTEST_SKIP() << "the formatter is not built";
  for (family fam : {family::epson, family::ibm, family::hp})
    for (const paper& loaded : {letter_paper, a4_paper})
      for (int lines : {75, 60, 51, 40}) check_pages(fam, loaded, lines);
}

}  // namespace
}  // namespace qv::preview
