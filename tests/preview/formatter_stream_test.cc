// Where the formatter's pages land on paper: its streams, built byte by byte
// as its page layout writes them and as the built formatter writes them,
// read by the interpreters of the three families.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "preview/interpret.h"
#include "support.h"

namespace qv::preview {
namespace {

using namespace testing;

constexpr double eps = 1e-9;

std::u32string u32(const std::string& s) { return std::u32string(s.begin(), s.end()); }

// "line 1" to "line <count>", cut into pages of `per_page` lines.
std::vector<std::vector<std::string>> pages_of(int count, int per_page) {
  std::vector<std::vector<std::string>> pages;
  for (int i = 1; i <= count; ++i) {
    if ((i - 1) % per_page == 0) pages.emplace_back();
    pages.back().push_back("line " + std::to_string(i));
  }
  return pages;
}

std::string by_hand(family fam, int lines, int count) {
  formatter_bytes f;
  f.fam = fam;
  f.lines = lines;
  return f.stream(pages_of(count, lines));
}

// The spool file the built formatter writes for a file of `count` lines.
std::string from_formatter(family fam, int lines, int count) {
  scratch_dir dir;
  std::string text;
  for (const auto& page : pages_of(count, lines))
    for (const auto& line : page) text += line + "\n";
  write_file(dir.file("notes.txt"), text);
  const char* printer = fam == family::hp ? "HP" : fam == family::ibm ? "PROPRINTER" : "EPSON";
  const process_result r =
      run_process({QV_FORMATTER_BINARY, "notes.txt"},
                  {"PATH=/usr/bin:/bin", "TZ=UTC", "SOURCE_DATE_EPOCH=1766420465",
                   std::string("QV_PRINTER=") + printer, "QV_LINES=" + std::to_string(lines),
                   "QV_SPOOL=./", "QV_DPRINT=/bin/true"},
                  dir.path);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    if (entry.path().extension() == ".SPL") return read_file(entry.path());
  ADD_FAILURE() << "the formatter wrote no spool file: " << r.out;
  return {};
}

const text_run& must_find(const layout& l, std::size_t sheet_index, const std::string& text) {
  static const text_run none;
  const text_run* r =
      sheet_index < l.sheets.size() ? find_run(l.sheets[sheet_index], u32(text)) : nullptr;
  if (!r) ADD_FAILURE() << "no run \"" << text << "\" on sheet " << sheet_index;
  return r ? *r : none;
}

// Epson and Proprinter: set up for 88 lines of 1/8 inch with stops at lines 6
// and 86, the body starts at the stop 0.75 inch below the top of form with
// lines n/216 inch apart, n = 2106 / lines, and the footer stands at the
// stop at 10.75 inches after 84 blanks of 12 cpi, that is 7 inches.
void check_dot_matrix_pages(const std::string& bytes, family fam, int lines) {
  const layout l = interpret(bytes, std::nullopt, letter_paper);
  EXPECT_EQ(l.fam, fam) << "the family is detected from the set-up";
  // The form feed that opens the first page finds the paper at the top of
  // form with nothing printed, and feeds one whole form: a blank sheet.
  // Then one sheet per page; the file's last form feed ejects the last.
  ASSERT_EQ(l.sheets.size(), 3u);
  EXPECT_TRUE(l.sheets[0].runs.empty());
  const double n = (2106 / lines) / 216.0;
  EXPECT_NEAR(must_find(l, 1, "line 1").top, 0.75, eps);
  EXPECT_NEAR(must_find(l, 1, "line 2").top, 0.75 + n, eps);
  EXPECT_NEAR(must_find(l, 1, "line " + std::to_string(lines)).top, 0.75 + (lines - 1) * n, eps);
  EXPECT_NEAR(must_find(l, 2, "line " + std::to_string(lines + 1)).top, 0.75, eps);
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const text_run& footer = must_find(l, page, "Page - " + std::to_string(page) + " -");
    EXPECT_NEAR(footer.top, 10.75, eps);
    EXPECT_NEAR(footer.x, 7.0, eps);
    EXPECT_NEAR(footer.pitch, 1.0 / 12, eps);
    EXPECT_FALSE(footer.bold);
    const text_run& header = must_find(l, page, "print dtg = ");
    EXPECT_NEAR(header.top, 0, eps);
    EXPECT_TRUE(header.bold) << "double strike";
    EXPECT_EQ(l.sheets[page].outside.total(), 0);
  }
  // The header lines are spaced by the spacing in force: on the first page
  // the set-up's ESC 3 n, on later ones the ESC 0 of the page end before.
  EXPECT_NEAR(must_find(l, 1, "file dtg").top, n, eps);
  EXPECT_NEAR(must_find(l, 2, "file dtg").top, 1.0 / 8, eps);
}

TEST(FormatterStreams, DotMatrixPagesByHand) {
  const struct {
    family fam;
    int lines;
  } rows[] = {{family::epson, 75}, {family::ibm, 75}, {family::epson, 66}, {family::ibm, 88}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(family_name(r.fam)) + ", " + std::to_string(r.lines) + " lines");
    check_dot_matrix_pages(by_hand(r.fam, r.lines, r.lines + 3), r.fam, r.lines);
  }
}

TEST(FormatterStreams, DotMatrixPagesFromTheFormatter) {
  if (!file_exists(QV_FORMATTER_BINARY)) GTEST_SKIP() << "the formatter is not built";
  for (family fam : {family::epson, family::ibm}) {
    SCOPED_TRACE(family_name(fam));
    check_dot_matrix_pages(from_formatter(fam, 60, 63), fam, 60);
  }
}

TEST(FormatterStreams, FirstPageHeaderAtTheSetUpSpacing) {
  // With 50 lines the set-up leaves ESC 3 42 in force, so the first page's
  // four header lines take 4 x 42/216 = 0.78 inch, past the stop at 0.75:
  // the VT goes on to the stop at 10.75 and the body starts there, its second
  // line half off the sheet, running on into the next form.
  const layout l = interpret(by_hand(family::epson, 50, 3), std::nullopt, letter_paper);
  EXPECT_NEAR(must_find(l, 1, "line 1").top, 10.75, eps);
  EXPECT_NEAR(must_find(l, 1, "line 2").top, 10.75 + 42 / 216.0, eps);
  EXPECT_EQ(l.sheets[1].outside.bottom, 5) << "\"line 2\" crosses the bottom edge";
  EXPECT_NEAR(must_find(l, 2, "line 3").top, 10.75 + 84 / 216.0 - 11, eps);
}

// HP: what PCL 5 makes of the formatter's positions.
// - The set-up selects the 16.66 cpi Line Printer font: the HMI becomes 0.06
//   inch (7200/16.66 centipoints rounded to a 300 dpi dot), and ESC &a4L puts
//   the left margin at column 4, 0.24 inch into the logical page. The logical
//   page of portrait Letter starts 0.25 inch (75 dots) in from the paper's
//   left edge and is 8 inches wide: from the margin 129 columns fit, and
//   the 130th, which starts inside the page and straddles its edge, prints.
// - A form feed moves to the first line of the next page, 3/4 of the VMI
//   below the top margin (0.5 inch); ESC &l8D there moves it with the new
//   VMI: the first header line's baseline is at 0.5 + 0.75/8 = 0.59375 inch.
//   The form feed keeps the column, so on every page but the first the
//   cursor still stands where the footer before left it, near the right
//   edge, and the whole first header line is dropped there.
// - ESC &a540V counts from the top margin: the body's first baseline is at
//   0.5 + 0.75 = 1.25 inches; ESC &a0H counts from the logical page's left
//   edge, so the first body line starts at 0.25 inch and every later one, after
//   CR, at the left margin, 0.49 inch.
// - ESC &a7668V is 0.5 + 10.65 = 11.15 inches, below the logical page: the
//   cursor stops at its bottom, 11 inches, where nothing lies on the printable
//   area (which ends 1/6 inch above the bottom edge). From column 0 the 128
//   blanks take 7.68 inches, so "Page " fits the 8-inch line, the "-" after
//   it straddles the edge and prints, and " 1 -" is dropped.
// - The text area ends half an inch above the bottom, at 10.5 inches; with
//   75 lines of 6/48 inch the last body line stands exactly there, and the
//   line feed after it ejects the page (perforation skip): the footer goes
//   onto a sheet of its own.
void check_hp_pages(const std::string& bytes) {
  const layout l = interpret(bytes, std::nullopt, letter_paper);
  EXPECT_EQ(l.fam, family::hp);
  ASSERT_EQ(l.sheets.size(), 4u) << "a blank sheet, page 1, page 1's footer, page 2";
  EXPECT_TRUE(l.sheets[0].runs.empty());
  const text_run& dtg = must_find(l, 1, "print dtg = ");
  EXPECT_NEAR(dtg.x, 0.49, eps);
  EXPECT_NEAR(dtg.baseline, 0.59375, eps);
  EXPECT_NEAR(dtg.pitch, 0.06, eps);
  EXPECT_NEAR(dtg.height, 8.5 / 72, eps);
  EXPECT_NEAR(must_find(l, 1, "file dtg").baseline, 0.59375 + 0.125, eps);
  EXPECT_NEAR(must_find(l, 1, "line 1").x, 0.25, eps);
  EXPECT_NEAR(must_find(l, 1, "line 1").baseline, 1.25, eps);
  EXPECT_NEAR(must_find(l, 1, "line 2").x, 0.49, eps);
  EXPECT_NEAR(must_find(l, 1, "line 2").baseline, 1.375, eps);
  EXPECT_NEAR(must_find(l, 1, "line 75").baseline, 10.5, eps);
  EXPECT_EQ(must_find(l, 1, "========:").text.size(), 130u);
  // Cut at the right edge: the file name (9) and 15 characters of the ruler.
  EXPECT_EQ(l.sheets[1].outside.right, 24);
  EXPECT_EQ(l.sheets[1].outside.bottom, 0);
  // Page 1's footer: "Page -" below the printable area, "1-" past the edge.
  EXPECT_TRUE(l.sheets[2].runs.empty());
  EXPECT_EQ(l.sheets[2].outside.bottom, 5);
  EXPECT_EQ(l.sheets[2].outside.right, 2);
  // Page 2 has lost its whole first header line: 25 characters on the right.
  EXPECT_EQ(find_run(l.sheets[3], U"print dtg"), nullptr);
  EXPECT_NEAR(must_find(l, 3, "line 76").baseline, 1.25, eps);
  EXPECT_EQ(l.sheets[3].outside.right, 25 + 24 + 2);
  EXPECT_EQ(l.sheets[3].outside.bottom, 5);
}

TEST(FormatterStreams, HpPagesByHand) { check_hp_pages(by_hand(family::hp, 75, 77)); }

TEST(FormatterStreams, HpPagesFromTheFormatter) {
  if (!file_exists(QV_FORMATTER_BINARY)) GTEST_SKIP() << "the formatter is not built";
  check_hp_pages(from_formatter(family::hp, 75, 77));
}

TEST(FormatterStreams, HpShorterBodyKeepsItsFooterSheet) {
  // With 60 lines (VMI 7/48 inch) the body ends above the text area's end:
  // no eject, and the footer, lost below the printable area, stays on it.
  const layout l = interpret(by_hand(family::hp, 60, 60), std::nullopt, letter_paper);
  ASSERT_EQ(l.sheets.size(), 2u);
  EXPECT_NEAR(must_find(l, 1, "line 60").baseline, 1.25 + 59 * 7 / 48.0, eps);
  EXPECT_EQ(l.sheets[1].outside.bottom, 5);
}

}  // namespace
}  // namespace qv::preview
