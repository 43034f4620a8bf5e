// SPDX-License-Identifier: Apache-2.0
// The PCL 5 syntax and interpreter on hand-made streams, and the detection
// of the family.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "preview/interpret.h"
#include "preview/pcl_syntax.h"
#include "support.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

using testing::find_run;

constexpr double eps = 1e-9;
// The literal is split after the escape because E is a hex digit, so "\x1bE" in one piece would be
// read as a single longer escape. The tests below that put this in front of a stream start from
// the printer's default page, font and margins.
const std::string reset =
    "\x1b"
    "E";

// Turns the parser's callbacks into one line of words, so comparing the log with a string checks
// the kind of each call, its arguments and the order at once.
struct recorder : pcl_handler {
  std::string log;
  void add(const std::string& s) { log += (log.empty() ? "" : " ") + s; }
  // Control codes are written as a caret and their decimal value, so CR is ^13 and ESC is ^27.
  // This keeps the expected strings readable and stops a raw control byte from passing for text.
  static std::string shown(unsigned char c) {
    return c < 0x20 ? "^" + std::to_string(c) : std::string(1, char(c));
  }
  void text(unsigned char c) override { add("'" + shown(c) + "'"); }
  void control(unsigned char c) override { add(shown(c)); }
  void escape(char c) override { add(std::string("esc:") + c); }
  void display(unsigned char c) override { add("disp:" + shown(c)); }
  // Writes introducer, group, parameter letter, value, then data in brackets. ESC &a+72h-36V gives
  // "&aH+72 &aV-36": the parser reports the parameter letter in upper case, and one sequence with
  // two values becomes two commands.
  void command(const pcl_command& c) override {
    std::ostringstream o;
    o << c.introducer;
    // A command such as ESC (8U has no group letter; the field is then zero and is left out,
    // giving "(U8".
    if (c.group) o << c.group;
    // A plus is added for signed values that are not negative, since the stream drops it and
    // relative +72 would otherwise look like absolute 72. A negative value prints its own minus.
    o << c.parameter << (c.is_signed && c.value >= 0 ? "+" : "") << c.value;
    if (!c.data.empty()) o << "[" << c.data << "]";
    add(o.str());
  }
};

// The division of a stream into calls must not depend on how the bytes arrive. Each row is
// therefore parsed whole, byte by byte, and in two pieces, and all the logs must equal the same
// expected string.
TEST(PclSyntax, SplitsTheStream) {
  struct row {
    const char* name;
    std::string bytes;
    std::string events;
  } rows[] = {
      {"two commands in one sequence", "\x1b&a540v0H", "&aV540 &aH0"},
      {"a parameter letter with no value", "\x1b&a540va0H", "&aV540 &aA0 &aH0"},
      {"font selection", "\x1b(s0p16.66h8.5v0s-1b0T", "(sP0 (sH16.66 (sV8.5 (sS0 (sB-1 (sT0"},
      {"a symbol set: no group letter", "\x1b(8U", "(U8"},
      {"signed values are relative", "\x1b&a+72h-36V", "&aH+72 &aV-36"},
      {"data bytes are not text", "\x1b*b3WabcX", "*bW3[abc] 'X'"},
      {"transparent data", "\x1b&p2XabZ", "&pX2[ab] 'Z'"},
      {"PJL lines after a universal exit",
       "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\r\n\x1b"
       "EZ",
       "%X-12345 esc:E 'Z'"},
      {"HP-GL/2 up to its exit", "\x1b%0BIN;PA10,10;LBtext\x1b%0AZ", "%B0 %A0 'Z'"},
      {"a byte that ends a sequence is text", "\x1b&a5 Z", "' ' 'Z'"},
      {"two-character sequences",
       "\x1b"
       "E\x1b"
       "9\x1b=",
       "esc:E esc:9 esc:="},
      {"control codes", "a\r\n\f", "'a' ^13 ^10 ^12"},
      {"display functions up to ESC Z", "\x1bYa\r\x1b&\x1bZb",
       "disp:a disp:^13 disp:^27 disp:& disp:^27 disp:Z 'b'"},
      {"HP-GL/2 ends at ESC %#A with no sign after a digit, however many zeros",
       "\x1b%1BPA;\x1b%0+1A\x1b%-00000000000000000000002AZ", "%B1 %A-2 'Z'"},
      {"a reset ends HP-GL/2",
       "\x1b%0BPA\x1b"
       "EZ",
       "%B0 esc:E 'Z'"},
      {"data cut short by the end of the stream", "\x1b*b5Wab", "*bW5[ab]"},
      {"a sequence cut short by the end of the stream", "a\x1b&a12", "'a'"},
      {"too short to be a PJL line", "\x1b%-12345X@PJ", "%X-12345 '@' 'P' 'J'"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    recorder whole;
    parse_pcl(r.bytes, whole);
    EXPECT_EQ(whole.log, r.events);
    // Fed byte by byte, and in two pieces cut at every place: the same calls.
    recorder bytes;
    // The parser has to carry a half-read sequence, a data block or a PJL line from one feed to
    // the next.
    pcl_parser by_byte(bytes);
    // The view points at the loop variable, which is gone after the call, so the parser must copy
    // whatever it still needs later.
    for (char c : r.bytes) by_byte.feed(std::string_view(&c, 1));
    // With no more bytes to come, finish settles what is still open: in the row ESC *b5Wab the
    // command is reported with the two data bytes that arrived, while the incomplete ESC &a12 is
    // dropped.
    by_byte.finish();
    EXPECT_EQ(bytes.log, r.events) << "byte by byte";
    // Cuts run from 1 to size - 1, so both pieces hold at least one byte and each boundary inside
    // the stream is tried once, including those within numbers and data blocks.
    for (std::size_t cut = 1; cut < r.bytes.size(); ++cut) {
      recorder two;
      pcl_parser p(two);
      p.feed(std::string_view(r.bytes).substr(0, cut));
      p.feed(std::string_view(r.bytes).substr(cut));
      p.finish();
      EXPECT_EQ(two.log, r.events) << "cut after byte " << cut;
    }
  }
}

// The cursor is not read directly: an X is printed after the prefix, and the place of its run
// shows where the cursor stood. Vertical decipoints are 1/720 inch, so &a540V is 0.75 inch below
// the 0.5 inch top margin, at 1.25. With &l8D the first baseline is 0.5 + 0.75/8 = 0.59375.
TEST(PclCursor, WherePclPutsTheCursor) {
  // Letter portrait: the logical page starts 0.25 inch in from the left edge;
  // the top margin is 0.5 inch down; the reset VMI is 1/6 inch and the first
  // line's baseline 3/4 of it below the top margin; Courier's HMI is 0.1 inch.
  struct row {
    const char* name;
    std::string prefix;
    // Index from 0 of the sheet the X is expected on; the form feed row expects it on the second.
    std::size_t sheet;
    // Inches from the sheet's top left corner, not from the logical page.
    double x, baseline;
  } rows[] = {
      {"after a reset: the first line", "", 0, 0.25, 0.625},
      {"&a540V: decipoints below the top margin", "\x1b&a540V", 0, 0.25, 1.25},
      {"&a0V: the top margin itself", "\x1b&a0V", 0, 0.25, 0.5},
      {"&a-360V: upward from the cursor", "\x1b&a540V\x1b&a-360V", 0, 0.25, 0.75},
      {"&a720H: from the logical page's left edge", "\x1b&a720H", 0, 1.25, 0.625},
      {"&a4L: column 4 of Courier", "\x1b&a4L", 0, 0.65, 0.625},
      {"&a4L: column 4 of the Line Printer font", "\x1b(s0p16.66h8.5v0s-1b0T\x1b&a4L", 0, 0.49,
       0.625},
      {"&a0H is left of the left margin", "\x1b&a4L\x1b&a0H", 0, 0.25, 0.625},
      {"CR returns to the left margin", "\x1b&a4L\x1b&a0Hab\r", 0, 0.65, 0.625},
      {"&l8D on the first line moves it", "\x1b&l8D", 0, 0.25, 0.59375},
      {"&l8D elsewhere leaves the cursor", "\x1b&a+1R\x1b&l8D", 0, 0.25, 0.625 + 1.0 / 6},
      {"&a2R: rows below the first line", "\x1b&l8D\x1b&a2R", 0, 0.25, 0.59375 + 0.25},
      {"&a10C: columns of the HMI", "\x1b&a10C", 0, 1.25, 0.625},
      {"*p300x300Y: dots", "\x1b*p300x300Y", 0, 1.25, 1.5},
      {"&l2E: the top margin two lines down", "\x1b&l2E", 0, 0.25, 2.0 / 6 + 0.125},
      {"LF: one VMI, same column", "\n", 0, 0.25, 0.625 + 1.0 / 6},
      {"ESC =: half a line", "\x1b=", 0, 0.25, 0.625 + 1.0 / 12},
      {"FF: the next page's first line, same column", "ab\f", 1, 0.45, 0.625},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(reset + r.prefix + "X", family::hp, letter_paper);
    // Guards the index below. A failed ASSERT leaves the whole test, so the rows after it are not
    // run.
    ASSERT_GT(l.sheets.size(), r.sheet);
    const text_run* x = find_run(l.sheets[r.sheet], U"X");
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x->x, r.x, eps);
    EXPECT_NEAR(x->baseline, r.baseline, eps);
  }
  // Letter's logical page starts 75 dots of 1/300 inch in and A4's 71, so this fails if the offset
  // does not follow the loaded paper.
  const layout a4 = interpret(reset + "X", family::hp, a4_paper);
  EXPECT_NEAR(a4.sheets.at(0).runs.at(0).x, 71 / 300.0, eps) << "A4's logical page: 71 dots in";
}

// What decides is where a character starts, not where it ends. At 16.66 cpi column 134 starts at
// 133 * 0.06 = 7.98 inches, inside the 8-inch page, and prints; the other 6 of 140 are counted as
// past the right edge.
TEST(PclCursor, TextAtTheEdges) {
  struct row {
    const char* name;
    std::string bytes;
    std::size_t first_run;  // characters in the first run
    // How many characters are counted as outside the printable area at each of these edges.
    long right, top, bottom;
  } rows[] = {
      {"the 8-inch logical page holds 80 Courier columns", std::string(85, 'a'), 80, 5, 0, 0},
      {"blanks past the edge are not counted", std::string(80, 'a') + "   ", 80, 0, 0, 0},
      {"a character that starts inside the page and straddles its edge prints",
       "\x1b&a5724H" + std::string(3, 'a'), 1, 2, 0, 0},
      {"at 16.66 cpi the 134th column straddles the edge and prints",
       "\x1b(s16.66H" + std::string(140, 'a'), 134, 6, 0, 0},
      {"&a9M: the right margin after column 9", "\x1b&a9M" + std::string(12, 'a'), 10, 2, 0, 0},
      {"a cursor moved past the margin prints to the page's edge",
       "\x1b&a9M\x1b&a1440H" + std::string(62, 'a'), 60, 2, 0, 0},
      {"&a7668V stops at the page's bottom, off the printable area", "\x1b&a7668Va", 0, 0, 0, 1},
      {"the top of the logical page is above the printable area", "\x1b&a-900Va", 0, 0, 1, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(reset + r.bytes, family::hp, letter_paper);
    ASSERT_EQ(l.sheets.size(), 1u);
    const sheet& s = l.sheets[0];
    // The last two rows expect no run at all, yet the sheet is still put out and carries the count
    // of the lost character.
    EXPECT_EQ(s.runs.empty() ? 0u : s.runs[0].text.size(), r.first_run);
    EXPECT_EQ(s.outside.right, r.right);
    EXPECT_EQ(s.outside.top, r.top);
    EXPECT_EQ(s.outside.bottom, r.bottom);
  }
  // With ESC &s0C the 81st character starts a new line one VMI lower instead of being lost, so 85
  // characters split into 80 and 5 and nothing is counted as outside.
  const layout wrapped =
      interpret(reset + "\x1b&s0C" + std::string(85, 'a'), family::hp, letter_paper);
  ASSERT_EQ(wrapped.sheets.at(0).runs.size(), 2u)
      << "end-of-line wrap carries the rest to the next line";
  EXPECT_EQ(wrapped.sheets[0].runs[1].text.size(), 5u);
  EXPECT_NEAR(wrapped.sheets[0].runs[1].baseline, 0.625 + 1.0 / 6, eps);
  EXPECT_EQ(wrapped.sheets[0].outside.total(), 0);
}

// Sixty is the first count that overflows: 59 feeds reach 10.458 inches, still inside the text
// area. With &l30F the area ends at 5.5 inches, so each 30th feed (0.625 + 30/6 = 5.625) goes to a
// new page, and sixty feeds end on the third sheet.
TEST(PclCursor, LineFeedsAtTheEndOfTheTextArea) {
  // From the first line (0.625 inch) sixty line feeds of 1/6 inch reach
  // 10.625 inches, below the text area, which ends at 10.5.
  struct row {
    const char* name;
    std::string prefix;
    std::size_t sheet;
    double baseline;
  } rows[] = {
      {"perforation skip: the next page's first line", "", 1, 0.625},
      {"no perforation skip: on to the page's end", "\x1b&l0L", 0, 10.625},
      {"&l30F: a text area of 5 inches", "\x1b&l30F", 2, 0.625},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l =
        interpret(reset + r.prefix + std::string(60, '\n') + "X", family::hp, letter_paper);
    // The count is exact: sheets passed over by line feeds alone are put out although they are
    // blank.
    ASSERT_EQ(l.sheets.size(), r.sheet + 1);
    const text_run* x = find_run(l.sheets[r.sheet], U"X");
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x->baseline, r.baseline, eps);
  }
}

// The texts are compared as Unicode, after mapping through the symbol set in force. Several
// literals are split because a and b are hex digits and would be taken into the escape before
// them.
TEST(PclText, FontsAndSymbolSets) {
  struct row {
    const char* name;
    std::string bytes;
    std::u32string text;
    // Inches per character. The tolerance is tight enough to tell the 0.06 expected at 16.66 cpi
    // from 1/16.66, which is about 0.060024.
    double pitch;
    bool bold, italic, underline;
  } rows[] = {
      {"Roman-8 by default", "\xc5\xde\xaf", U"\u00e9\u00df\u20a4", 0.1, false, false, false},
      {"Roman-8 leaves 0x80 to 0x9F unprinted",
       "a\x85"
       "b",
       U"ab", 0.1, false, false, false},
      {"PC-8", "\x1b(10U\x82", U"\u00e9", 0.1, false, false, false},
      {"ISO 8859-1", "\x1b(0N\xe9", U"\u00e9", 0.1, false, false, false},
      {"12 cpi", "\x1b(s12Hab", U"ab", 1.0 / 12, false, false, false},
      {"16.66 cpi: 0.06 inch", "\x1b(s16.66Hab", U"ab", 0.06, false, false, false},
      {"&k10H: HMI in 1/120 inch", "\x1b&k10Hab", U"ab", 10.0 / 120, false, false, false},
      {"bold stroke weight", "\x1b(s3Bab", U"ab", 0.1, true, false, false},
      {"light stroke weight", "\x1b(s-1Bab", U"ab", 0.1, false, false, false},
      {"italic style", "\x1b(s1Sab", U"ab", 0.1, false, true, false},
      {"SO: the secondary font",
       "\x1b)s12H\x0e"
       "ab",
       U"ab", 1.0 / 12, false, false, false},
      {"SI: the primary again",
       "\x1b)s12H\x0e\x0f"
       "ab",
       U"ab", 0.1, false, false, false},
      {"underline, blanks too", "\x1b&dD a ", U" a ", 0.1, false, false, true},
      {"underline off", "\x1b&dD\x1b&d@ab", U"ab", 0.1, false, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(reset + r.bytes, family::hp, letter_paper);
    ASSERT_EQ(l.sheets.size(), 1u);
    ASSERT_FALSE(l.sheets[0].runs.empty());
    // The text is expected whole in the first run, so an unprinted code such as 0x85 must not
    // split "ab" in two.
    const text_run& t = l.sheets[0].runs[0];
    EXPECT_EQ(t.text, r.text);
    EXPECT_NEAR(t.pitch, r.pitch, eps);
    EXPECT_EQ(t.bold, r.bold);
    EXPECT_EQ(t.italic, r.italic);
    EXPECT_EQ(t.underline, r.underline);
  }
}

// A form feed ejects whatever the page holds, while a reset, or the end of the job, ejects a page
// only when something is on it. That is why two form feeds give 2 sheets and not 3.
TEST(PclPages, WhenSheetsArePutOut) {
  struct row {
    const char* name;
    std::string bytes;
    std::size_t sheets;
  } rows[] = {
      {"a form feed ejects the page", "a\f", 1},
      {"a form feed ejects a blank page too", "\f\f", 2},
      {"a reset ejects a page with text on it",
       "a\x1b"
       "Eb",
       2},
      {"a reset on a blank page ejects nothing",
       "\x1b"
       "E\x1b"
       "Eb",
       1},
      {"the end of the job puts out the page in hand", "ab", 1},
      {"nothing printed, nothing put out", "\x1b&l8D", 0},
      {"a page size command ejects a printed page", "a\x1b&l26Ab", 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(interpret(reset + r.bytes, family::hp, letter_paper).sheets.size(), r.sheets);
  }
  // Letter paper is loaded here, so the height shows that the page size in the stream wins over
  // the paper passed in.
  const layout a4 = interpret(reset + "\x1b&l26Aa", family::hp, letter_paper);
  EXPECT_NEAR(a4.sheets.at(0).height, 297 / 25.4, eps) << "ESC &l26A selects A4 paper";
}

// Epson is the answer when nothing points elsewhere. ESC E means PCL only at the head or after a
// universal exit and PJL, and ESC : means Proprinter only without a NUL behind it. The row with
// NULs gives its length, as a plain C string would end at the first NUL and look like the
// Proprinter case.
TEST(Families, DetectedFromTheStream) {
  struct row {
    const char* name;
    std::string bytes;
    family fam;
  } rows[] = {
      {"a PCL reset at the head",
       "\x1b"
       "E\x1b&l0O",
       family::hp},
      {"a universal exit and PJL before it",
       "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b"
       "E",
       family::hp},
      {"an Epson set-up",
       std::string("\x1b"
                   "0\x1bM\x1b"
                   "CX"),
       family::epson},
      {"a Proprinter set-up: ESC : with no NUL",
       std::string("\x1b"
                   "0\x1b:\x1b"
                   "CX"),
       family::ibm},
      {"Epson's ESC : NUL n m", std::string("\x1b:\0\0\0", 5), family::epson},
      {"a ':' as a parameter byte",
       std::string("\x1b"
                   "3:abc"),
       family::epson},
      {"plain text", "hello\r\n", family::epson},
      {"a reset later in the stream",
       "text\x1b"
       "E",
       family::epson},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(detect_family(r.bytes), r.fam);
  }
}

// Sheet numbers count from 1, a sheet with nothing outside gets no line, and edges with a zero
// count are not named. The total is the sum over the edges, 2 + 1 = 3 on the third sheet, and
// decides between "character" and "characters".
TEST(Families, WarningText) {
  layout l;
  l.sheets.resize(3);
  l.sheets[0].outside.left = 1;
  l.sheets[2].outside.right = 2;
  l.sheets[2].outside.top = 1;
  const auto lines = outside_warnings(l);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "sheet 1: 1 character outside the printable area: 1 past the left edge");
  EXPECT_EQ(lines[1],
            "sheet 3: 3 characters outside the printable area: 2 past the right edge, 1 past the "
            "top edge");
}

}  // namespace
}  // namespace qv::preview
