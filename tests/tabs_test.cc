// SPDX-License-Identifier: Apache-2.0
#include <cstring>
#include <string>
#include <vector>

#include "pages/layout.h"
#include "printer/profiles.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

// The Epson's selection of code page 437, written once before the first
// converted byte above 127: no column of the line, no part of its limit.
const std::string cp437 =
    "\x1bt\x01\x1b"
    "6";

// Tab expansion as the line path does it, on one line of a file at the top
// of a page with no margin: what goes out between the header block and the
// footer.
class TabExpansion : public qvtest::scripted_run {
 protected:
  std::string expand(const std::string& line, bool utf8 = false) {
    qv::reset_run_state(rs.get());
    start_pages(qv::family_id::epson, 75);
    qv::kept_header kept;
    qv::first_page_header(&rs->layout, &kept);
    printed();
    std::vector<char> buffer(line.begin(), line.end());
    buffer.resize(line.size() + 64, 'X');  // what an input buffer has behind a line
    const qv::charset_forms* forms =
        utf8 ? qv::forms_of(rs->layout.printer.family->charset) : nullptr;
    const qv::line_taken taken =
        qv::layout_file_line(&rs->layout, &kept, buffer.data(), line.size(), forms);
    EXPECT_EQ(taken.consumed, line.size());
    return printed();
  }
};

TEST_F(TabExpansion, MovesToTheNextStop) {
  struct row {
    const char* name;
    std::string line;
    std::string expanded;
  } rows[] = {
      {"lone tab", "\t", std::string(8, ' ')},
      {"a tab b", "a\tb", "a" + std::string(7, ' ') + "b"},
      {"tab on a stop is a full cell", "abcdefgh\t", "abcdefgh" + std::string(8, ' ')},
      {"CR restarts the column", "ab\rc\td", "ab\rc" + std::string(7, ' ') + "d"},
      {"ESC counts as a column", "\x1b\t", "\x1b" + std::string(7, ' ')},
      {"FF counts as a column", "\f\t", std::string(7, ' ')},
      {"CR LF after a tab", "a\tb\r\n", "a       b\r\r\n"},
      {"two tabs", "\t\tx", std::string(16, ' ') + "x"},
      {"upper bytes count one each", "\xc3\xa9\tx", "\xc3\xa9      x"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(visible(expand(r.line)), visible(r.expanded));
  }
}

TEST_F(TabExpansion, CountsPrintedCharactersOfUtf8) {
  struct row {
    const char* name;
    std::string line;
    std::string expanded;  // code page 437
  } rows[] = {
      {"e acute is one column", "\xc3\xa9\tx", cp437 + "\x82       x"},
      {"an ellipsis is three", "\xe2\x80\xa6\ty", "...     y"},
      {"a byte order mark is none", "\xef\xbb\xbf\tz", std::string(8, ' ') + "z"},
      {"a bad byte is one", "\xff\xfe\tz", "??      z"},
      {"a four-byte character is one", "\xf0\x9f\x98\x80\tz", "?       z"},
      {"CR then a byte order mark then LF: no margin", "a\r\xef\xbb\xbf\n", "a\r\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(visible(expand(r.line, true)), visible(r.expanded));
  }
}

TEST_F(TabExpansion, StopsTakingBytesAtTheLimit) {
  const std::string stops = std::string(374, '\t');  // 2992 spaces
  const std::string blanks = std::string(2992, ' ');
  struct row {
    const char* name;
    std::string line;
    bool utf8;
    std::string expanded;
  } rows[] = {
      {"400 TABs give 3000 spaces", std::string(400, '\t'), false, std::string(3000, ' ')},
      {"a TAB below the limit writes all its spaces", stops + "a\tzz", false,
       blanks + "a" + std::string(7, ' ')},
      {"nothing is taken at 3000", stops + "abcdefgh\tzz", false, blanks + "abcdefgh"},
      // After a CR the column restarts, so a TAB taken at 2999 writes a
      // whole cell: 7 bytes past the limit.
      {"overrun after a CR", stops + "abcdef\r\tzz", false,
       blanks + "abcdef\r" + std::string(8, ' ')},
      {"the limit counts converted bytes", stops + "\xc3\xa9\xc3\xa9" + "abcdefg", true,
       blanks + cp437 +
           "\x82\x82"
           "abcdef"},
      {"the limit may cut a plain form", stops + "\xc2\xa9\xc2\xa9\xc2\xa9z", true,
       blanks + "(C)(C)(C"},
      {"the rest of the line up to its LF is dropped", stops + "abcdefgh\xc3\xa9z\n", true,
       blanks + "abcdefgh"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(visible(expand(r.line, r.utf8)), visible(r.expanded));
  }
}

}  // namespace
