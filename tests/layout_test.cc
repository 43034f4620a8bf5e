// SPDX-License-Identifier: Apache-2.0
#include "pages/layout.h"

#include <cstring>
#include <string>
#include <vector>

#include "printer/profiles.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

// Nine columns up to the colon, eight groups of ten and seven more make 96, the column where a
// short file name ends in the header line above it.
const std::string ruler96 = "========:" + [] {
  std::string s;
  for (int i = 0; i < 8; ++i) s += "=========+";
  return s;
}() + "=======";

// Each test compares whole byte strings: file() lays out lines, and header() and footer() give the
// bytes expected around them. The strings set here are the ones header() spells out, so a change
// to one needs the other changed too.
class PageLayout : public qvtest::scripted_run {
 protected:
  // Epson, 8 lines a page (ESC 3 parameter 2106 / 8 held at 255), margin 2.
  void SetUp() override {
    scripted_run::SetUp();
    start_pages(qv::family_id::epson, 8, " 2");
    std::strcpy(rs->layout.date_text, "01/02/26");
    std::strcpy(rs->layout.time_text, "03:04:06");
    std::strcpy(rs->file.file_name, "A.TXT");
    std::strcpy(rs->layout.shown_name, "A.TXT");
  }

  // What page_header writes for page `page`, its margin included.
  static std::string header() {
    // The 29 columns of date text, 62 spaces and five of name fill the 96 of the ruler. The last
    // two spaces are the first line's margin, so expected text after a header starts without one.
    // The "3" stands in its own literal because a hex escape takes every hex digit that follows
    // it.
    return "\f\x1bGprint dtg = 12/22/26 16:21:05\r\n file dtg = 01/02/26 03:04:06" +
           std::string(62, ' ') + "A.TXT\r\n" + ruler96 + "\r\n\x1bH\r\n\v\x1b" + "3\xff  ";
  }
  static std::string footer(int page) {
    return "\x1b"
           "0\v\r" +
           std::string(84, ' ') + "Page - " + std::to_string(page) + " -";
  }

  // Lays out the lines as the print job does for one file, the end of the
  // file included. Each line is a file's line: LF at most at its end.
  std::string file(std::initializer_list<std::string> lines) {
    // Tests call this repeatedly on one fixture, so both counters go back to zero and every file
    // starts at page 1.
    rs->layout.page_number = 0;
    rs->layout.line_count = 0;
    qv::kept_header kept;
    qv::first_page_header(&rs->layout, &kept);
    for (const auto& l : lines) {
      std::vector<char> buffer(l.begin(), l.end());
      // A read past the given length would bring an X into the output.
      buffer.resize(l.size() + 64, 'X');  // what an input buffer has behind a line
      EXPECT_EQ(qv::layout_file_line(&rs->layout, &kept, buffer.data(), l.size()).consumed,
                l.size());
    }
    qv::page_footer(&rs->layout);
    return printed();
  }
};

TEST_F(PageLayout, WritesTheHeaderBlockAndFooter) {
  EXPECT_EQ(visible(file({"one\n"})), visible(header() + "one\r\n" + footer(1)));
  EXPECT_EQ(rs->layout.page_number, 1);
  EXPECT_EQ(rs->layout.line_count, 1);
}

TEST_F(PageLayout, AppliesTheLineRules) {
  // The header carries no page number, so one h serves every page, while each footer needs its
  // own.
  const std::string h = header(), f1 = footer(1), f2 = footer(2);
  struct row {
    const char* name;
    // The list only refers to its strings. They live as long as rows because row is a plain
    // aggregate filled from braces; a constructor would leave the list dangling.
    std::initializer_list<std::string> lines;
    std::string bytes;
  } rows[] = {
      {"margin before every line after the first", {"a\n", "b\n"}, h + "a\r\n  b\r\n" + f1},
      {"CR LF in the file goes out as CR CR LF", {"a\r\n", "b\r\n"}, h + "a\r\r\n  b\r\r\n" + f1},
      {"text after a bare CR starts at the margin",
       {"a\n", "abc\r___\n"},
       h + "a\r\n  abc\r  ___\r\n" + f1},
      {"a piece ending in CR, then the next piece",
       {"a\n", "abc\r", "def\n"},
       h + "a\r\n  abc\r    def\r\n" + f1},
      {"FF CR LF mid page", {"a\n", "\f\r\n", "b\n"}, h + "a\r\n  " + f1 + h + "\r\n  b\r\n" + f2},
      {"FF first in the file: no break, a second margin", {"\fx\n"}, h + "  x\r\n" + f1},
      {"FF CR LF first in the file leaves one empty line",
       {"\f\r\n", "x\n"},
       h + "\r\n  x\r\n" + f1},
      {"abc FF def CR LF mid page",
       {"a\n", "abc\fdef\r\n"},
       h + "a\r\n  abc" + f1 + h + "  def\r\r\n" + f2},
      {"FF first on a later line of the page breaks",
       {"a\n", "\fb\n"},
       h + "a\r\n  " + f1 + h + "  b\r\n" + f2},
      {"other control bytes pass", {"\x1b\b\x1a\v\n"}, h + "\x1b\b\x1a\v\r\n" + f1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(visible(file(r.lines)), visible(r.bytes));
  }
}

TEST_F(PageLayout, BreaksAfterTheLineThatFillsThePage) {
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += (i ? "  " : "") + std::to_string(i) + "\r\n";
  const std::string h = header();
  EXPECT_EQ(visible(file({"0\n", "1\n", "2\n", "3\n", "4\n", "5\n", "6\n", "7\n"})),
            visible(h + eight + footer(1) + h + footer(2)))
      << "the page holds only its header after the last LF";
  // Without the eighth LF the page doesn't break, so no second header or footer follows.
  EXPECT_EQ(visible(file({"0\n", "1\n", "2\n", "3\n", "4\n", "5\n", "6\n", "7"})),
            visible(h + eight.substr(0, eight.size() - 2) + footer(1)));
}

// The 84 spaces stay fixed, so longer numbers reach further right: page 12 ends at column 95, page
// 40000 at 98.
TEST_F(PageLayout, FooterCarriesAnyPageNumber) {
  rs->layout.page_number = 12;
  qv::page_footer(&rs->layout);
  EXPECT_EQ(printed(),
            "\x1b"
            "0\v\r" +
                std::string(84, ' ') + "Page - 12 -");
  rs->layout.page_number = 40000;
  qv::page_footer(&rs->layout);
  EXPECT_EQ(printed(),
            "\x1b"
            "0\v\r" +
                std::string(84, ' ') + "Page - 40000 -");
}

TEST_F(PageLayout, LongNamesAndTheHpHeader) {
  qv::reset_run_state(rs.get());
  start_pages(qv::family_id::hp, 60);
  std::strcpy(rs->layout.date_text, "01/02/26");
  std::strcpy(rs->layout.time_text, "03:04:06");
  // With the 29 columns before it the name ends at column 149, past the 145 of the ruler, so it
  // follows the time with no padding and isn't cut.
  const std::string name(120, 'N');
  std::strcpy(rs->layout.shown_name, name.c_str());
  qv::page_header(&rs->layout);
  std::string ruler145 = "========:";
  for (int i = 0; i < 13; ++i) ruler145 += "=========+";
  ruler145 += "======";
  EXPECT_EQ(visible(printed()),
            visible("\r\x1b&l8Dprint dtg = 12/22/26 16:21:05\r\n file dtg = 01/02/26 03:04:06" +
                    name + "\r\n" + ruler145 + "\r\n\x1b&a540V\r\x1b&l7C"))
      << "the run's first page starts on the fresh sheet the set-up leaves";
  qv::page_footer(&rs->layout);
  EXPECT_EQ(printed(), "\x1b&l8D\x1b&a7380V\r" + std::string(128, ' ') + "Page - 1 -");
}

TEST_F(PageLayout, MarginSetting) {
  struct row {
    const char* value;  // nullptr: not set
    int offset;
  } rows[] = {{nullptr, 0}, {"letters", 0}, {"-4", -4}, {" 5", 5}, {"99999", 32767}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value ? r.value : "(not set)");
    // Clears the previous row's value, so that the nullptr row really runs with the variable
    // unset.
    os.env.erase("QV_OFFSET");
    if (r.value) os.env["QV_OFFSET"] = r.value;
    rs->layout.left_offset = settings().left_offset;
    EXPECT_EQ(rs->layout.left_offset, r.offset);
    qv::emit_margin(&rs->layout);
    // A negative offset is kept as a setting but prints no spaces. It must not reach the string
    // constructor, where -4 would turn into a huge count.
    EXPECT_EQ(printed(), std::string(r.offset > 0 ? r.offset : 0, ' '));
  }
}

}  // namespace
