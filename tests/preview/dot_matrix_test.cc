// SPDX-License-Identifier: Apache-2.0
// The Epson ESC/P and Proprinter interpreters on hand-made streams: where
// each command puts the text, in inches from the sheet's top left corner.
#include <gtest/gtest.h>

#include <string>

#include "preview/interpret.h"
#include "support.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

using testing::find_run;

// Positions are sums of binary fractions of an inch, so they are compared within a tolerance far
// below one vertical unit.
constexpr double eps = 1e-9;
constexpr double v = 1.0 / 216;  // the vertical unit of both families
// Kept apart from the command letters, because a hex digit right after \x1b in one literal, as in
// ESC E or ESC 0, would be read as part of the escape.
const std::string esc = "\x1b";
// A NUL inside a plain literal would end the string when it is turned into std::string; this one
// is counted and survives the joining.
const std::string nul(1, '\0');

layout print(const std::string& bytes, family fam = family::epson) {
  return interpret(bytes, fam, letter_paper);
}

// The run that starts with `text` on sheet `sheet_index`; fails the test when absent.
const text_run& run(const layout& l, std::size_t sheet_index, const std::u32string& text) {
  // ADD_FAILURE does not stop the test, so a reference must still be returned. The static empty
  // run outlives the call, and the caller's checks go on against its default values.
  static const text_run none;
  if (sheet_index >= l.sheets.size()) {
    ADD_FAILURE() << "no sheet " << sheet_index << " (" << l.sheets.size() << " sheets)";
    return none;
  }
  // The reference returned points into the layout, which therefore has to outlive its use.
  const text_run* r = find_run(l.sheets[sheet_index], text);
  if (!r) ADD_FAILURE() << "no run " << testing::ascii(text) << " on sheet " << sheet_index;
  return r ? *r : none;
}

// Each command is converted to the common unit: ESC A with 10 is 10/72 = 30/216 inch. On the
// Proprinter that value waits for ESC 2, so without it the distance stays at the power-on 36. The
// 0xEA of the last row is 234 and would come out negative if read as a signed char.
TEST(DotMatrixSpacing, LineSpacingCommands) {
  struct row {
    const char* name;
    family fam;
    std::string prefix;
    int units;  // distance of the two lines in 1/216 inch
  } rows[] = {
      {"power on: 1/6 inch", family::epson, "", 36},
      {"ESC 0: 1/8 inch", family::epson, esc + "0", 27},
      {"ESC 1: 7/72 inch", family::epson, esc + "1", 21},
      {"ESC 2: 1/6 inch", family::epson, esc + "0" + esc + "2", 36},
      {"ESC 3 n: n/216 inch", family::epson, esc + "3\x1c", 28},
      {"ESC A n: n/72 inch at once", family::epson, esc + "A\x0a", 30},
      {"Proprinter ESC A only stores n/72", family::ibm, esc + "A\x0a", 36},
      {"Proprinter ESC 2 starts it", family::ibm, esc + "A\x0a" + esc + "2", 30},
      {"Proprinter ESC 3 n", family::ibm, esc + "3\xea", 234},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The prefix comes before the only line feed, so the distance between the two lines is the
    // spacing it left in force.
    const layout l = print(r.prefix + "a\r\nb", r.fam);
    EXPECT_NEAR(run(l, 0, U"b").top - run(l, 0, U"a").top, r.units * v, eps);
  }
}

TEST(DotMatrixSpacing, VerticalTabStops) {
  // Stops are set in lines of the spacing in force when they are set: 6 and
  // 86 lines of 1/8 inch, whatever the spacing when VT moves to them.
  const std::string stops = esc + "0" + esc + "B\x06V" + nul + esc + "3\x1c";
  // ESC B lists the stops 0x06 and 'V', which is 86, up to the NUL: 6/8 = 0.75 and 86/8 = 10.75
  // inches. ESC 3 then sets 28/216 inch; had the stops followed the new spacing, the first would
  // lie at 6 * 28/216 = 0.78. Beyond the last stop the families part: Epson goes to the next form,
  // the Proprinter feeds one line and is still on the 11-inch sheet.
  struct row {
    const char* name;
    family fam;
    std::string bytes;
    std::size_t sheet;
    double top;
  } rows[] = {
      {"to the first stop", family::epson, stops + "\x0bX", 0, 0.75},
      {"from a stop to the next", family::epson, stops + "\x0b\x0bX", 0, 10.75},
      {"from between stops", family::epson,
       stops + "a\r\n\x0b"
               "X",
       0, 0.75},
      {"past the last stop: the next form", family::epson, stops + "\x0b\x0b\x0bX", 1, 0},
      {"Proprinter past the last stop: a line feed", family::ibm, stops + "\x0b\x0b\x0bX", 0,
       10.75 + 28 * v},
      {"no stops set: a line feed", family::epson, esc + "3\x1c\x0bX", 0, 28 * v},
      {"stops cancelled: a carriage return", family::epson, esc + "B" + nul + "ab\x0bX", 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = print(r.bytes, r.fam);
    const text_run& x = run(l, r.sheet, U"X");
    EXPECT_NEAR(x.top, r.top, eps);
    // This matters most for the cancelled stops, where VT acts as a carriage return and X must
    // land on the `a` and not after the `b`.
    EXPECT_NEAR(x.x, 0, eps);
  }
}

// A form ends at its exact length: six feeds of 1/6 inch on a one-inch form put X at the top of
// the second sheet. What a feed overshoots is kept, so two feeds of 200/216 inch make 400 - 216 =
// 184 units on the next form. A form feed closes the current sheet but opens none by itself, hence
// three sheets for "a\f\fX\f".
TEST(DotMatrixForms, FormLengthFormFeedsAndSheets) {
  struct row {
    const char* name;
    std::string bytes;
    std::size_t sheets;
    // Counts from 0, as the index into `sheets` does.
    std::size_t sheet_of_x;
    double top_of_x;
  } rows[] = {
      {"ESC C n: n lines of the spacing",
       esc + "0" + esc +
           "C\x02"
           "a\r\nb\r\nX",
       2, 1, 0},
      {"ESC C NUL n: n inches", esc + "C" + nul + "\x01" + "\n\n\n\n\n\nX", 2, 1, 0},
      {"a line feed across the form's end goes on in the next",
       esc + "3\xc8" + esc + "C" + nul + "\x01\n\nX", 2, 1, 184 * v},
      {"every form feed puts a sheet out, blank or not", "a\f\fX\f", 3, 2, 0},
      {"text without a final form feed is put out", "X", 1, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = print(r.bytes);
    EXPECT_EQ(l.sheets.size(), r.sheets);
    EXPECT_NEAR(run(l, r.sheet_of_x, U"X").top, r.top_of_x, eps);
  }
  EXPECT_TRUE(print("").sheets.empty());
  // The X is the parameter of ESC C, 88 lines of 1/8 inch or 11 inches, and not text, so no sheet
  // is begun.
  EXPECT_TRUE(print(esc + "0" + esc + "CX").sheets.empty()) << "a set-up alone prints nothing";
}

TEST(DotMatrixForms, TextBelowTheSheetIsCounted) {
  // A 12-inch form on an 11-inch sheet: what lies below 11 inches is lost.
  const std::string lines = esc + "C" + nul + "\x0c" + esc + "3\xd8" + std::string(10, '\n');
  // The lines before have fed ten times 216/216 inch, so X is at 10 inches. ESC J 206 puts Z
  // 10/216 inch above the sheet's edge, and ESC J 10 puts YY exactly on it. The returns keep all
  // three at the left margin, and the 12-inch form keeps them on one sheet.
  const layout l = print(lines + "X\r" + esc + "J\xce" + "Z\r" + esc + "J\x0a" + "YY");
  ASSERT_EQ(l.sheets.size(), 1u);
  const sheet& s = l.sheets[0];
  EXPECT_NEAR(run(l, 0, U"X").top, 10.0, eps);
  EXPECT_NEAR(run(l, 0, U"Z").top, 10.0 + 206 * v, eps) << "partly on the sheet: drawn and counted";
  // Uses find_run directly, because run() would report the expected absence as a failure.
  EXPECT_EQ(find_run(s, U"Y"), nullptr) << "wholly below the sheet";
  // Z and the two Ys: a character cut by the edge counts as much as one that is lost whole.
  EXPECT_EQ(s.outside.bottom, 3);
  EXPECT_EQ(s.outside.total(), 3);
  ASSERT_EQ(outside_warnings(l).size(), 1u);
  EXPECT_EQ(outside_warnings(l)[0],
            "sheet 1: 3 characters outside the printable area: 3 past the bottom edge");
}

// The pitch is the width of one cell in inches. Condensed depends on the pitch it is applied to:
// 7/120 inch from 10 cpi, about 17 cpi, but 6/120 from 12 cpi, which is 20 cpi. DC2 ends condensed
// on the Epson, and on the Proprinter it also undoes the 12 cpi of ESC :.
TEST(DotMatrixText, CharacterPitch) {
  struct row {
    const char* name;
    family fam;
    std::string prefix;
    double pitch;
  } rows[] = {
      {"power on: 10 cpi", family::epson, "", 1.0 / 10},
      {"ESC M: 12 cpi", family::epson, esc + "M", 1.0 / 12},
      {"ESC P: back to 10 cpi", family::epson, esc + "M" + esc + "P", 1.0 / 10},
      {"ESC ! 1: 12 cpi", family::epson, esc + "!\x01", 1.0 / 12},
      {"Proprinter ESC :: 12 cpi", family::ibm, esc + ":", 1.0 / 12},
      {"SI: condensed 10 cpi", family::epson, "\x0f", 7.0 / 120},
      {"SI: condensed 12 cpi", family::epson, esc + "M\x0f", 6.0 / 120},
      {"DC2 ends condensed", family::epson, "\x0f\x12", 1.0 / 10},
      {"Proprinter DC2: 10 cpi", family::ibm, esc + ":\x12", 1.0 / 10},
      {"ESC W 1: double width", family::epson, esc + "W\x01", 2.0 / 10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = print(r.prefix + "ab", r.fam);
    EXPECT_NEAR(run(l, 0, U"ab").pitch, r.pitch, eps);
  }
  // The literal is split after \x0e because the `a` is a hex digit and would join the escape.
  const layout l = print(
      "\x0e"
      "a\r\nb");
  EXPECT_NEAR(run(l, 0, U"a").pitch, 0.2, eps) << "SO widens one line";
  EXPECT_NEAR(run(l, 0, U"b").pitch, 0.1, eps) << "the line feed ends it";
}

// Double strike and emphasized both show as `bold`. The underline switch takes its parameter as
// the byte 0 or 1 or as the digit, and the two forms mix: \x01 turns it on and '0' off again. Each
// row checks all three flags, so a command that sets a second one by mistake is caught.
TEST(DotMatrixText, Attributes) {
  struct row {
    const char* name;
    family fam;
    std::string prefix;
    bool bold, underline, italic;
  } rows[] = {
      {"plain", family::epson, "", false, false, false},
      {"ESC G double strike", family::epson, esc + "G", true, false, false},
      {"ESC H ends it", family::epson, esc + "G" + esc + "H", false, false, false},
      {"ESC E emphasized", family::ibm, esc + "E", true, false, false},
      {"ESC - 1 underline", family::epson, esc + "-\x01", false, true, false},
      {"ESC - '1' underline", family::ibm, esc + "-1", false, true, false},
      {"ESC - 0 ends it", family::epson, esc + "-\x01" + esc + "-0", false, false, false},
      {"ESC 4 italic", family::epson, esc + "4", false, false, true},
      {"Proprinter ESC % G italic", family::ibm, esc + "%G", false, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = print(r.prefix + "ab", r.fam);
    const text_run& t = run(l, 0, U"ab");
    EXPECT_EQ(t.bold, r.bold);
    EXPECT_EQ(t.underline, r.underline);
    EXPECT_EQ(t.italic, r.italic);
  }
}

TEST(DotMatrixText, CommandsAreSkippedWithTheirParameters) {
  // Each sequence is followed by text; a sequence read with the wrong length
  // would print some of its parameter bytes or swallow the text.
  struct row {
    const char* name;
    family fam;
    std::string bytes;
    std::u32string text;
    double x;
  } rows[] = {
      {"ESC R n", family::epson, esc + "R\x03", U"Q", 0},
      {"ESC : NUL n m", family::epson, esc + ":" + nul + "QQ", U"Q", 0},
      {"ESC & NUL n m and a character", family::epson,
       esc + "&" + nul + "AA" + std::string(12, 'Q'), U"Q", 0},
      {"ESC ( c nL nH data", family::epson, esc + "(t\x03" + nul + "QQQ", U"Q", 0},
      {"ESC B list", family::epson, esc + "B\x03\x05" + nul, U"Q", 0},
      {"ESC D list", family::epson, esc + "D\x08\x10" + nul, U"Q", 0},
      {"ESC K bit image", family::epson, esc + "K\x02" + nul + "QQ", U"Q", 2.0 / 60},
      {"ESC * m bit image", family::epson, esc + "*\x01\x02" + nul + "QQ", U"Q", 2.0 / 120},
      {"ESC ^ nine-pin image", family::epson, esc + "^" + nul + "\x01" + nul + "QQ", U"Q",
       1.0 / 60},
      {"ESC $ absolute position", family::epson, esc + "$<" + nul, U"Q", 1.0},
      {"ESC \\ relative position", family::epson, esc + "\\x" + nul, U"Q", 1.0},
      {"an unknown command", family::epson, esc + "~", U"Q", 0},
      {"Proprinter ESC [ c nL nH data", family::ibm, esc + "[@\x04" + nul + "QQQQ", U"Q", 0},
      {"Proprinter ESC X margins", family::ibm, esc + "X\x01P", U"Q", 0},
      {"Proprinter ESC = download", family::ibm, esc + "=\x03" + nul + "QQQ", U"Q", 0},
      {"Proprinter ESC \\ prints its data", family::ibm, esc + "\\\x02" + nul + "\x03\x04",
       U"\u2665\u2666Q", 0},
      {"Proprinter ESC ^ prints one", family::ibm, esc + "^\x01", U"\u263aQ", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The closing Q is the text every row expects to find after its command.
    const layout l = print(r.bytes + "Q", r.fam);
    ASSERT_EQ(l.sheets.size(), 1u);
    // One run exactly: parameter bytes printed in a different place would form a second one.
    ASSERT_EQ(l.sheets[0].runs.size(), 1u);
    EXPECT_EQ(l.sheets[0].runs[0].text, r.text);
    EXPECT_NEAR(l.sheets[0].runs[0].x, r.x, eps);
  }
}

// At 10 cpi a column is 0.1 inch, so the default tab stop lies at 0.8 and a left margin of 5
// columns at 0.5. The line is full after 80 characters, or after 10 with ESC Q 10; the next one
// then goes to the left margin one line feed lower, at 1/6 inch.
TEST(DotMatrixText, HorizontalMotion) {
  struct row {
    const char* name;
    std::string bytes;
    std::u32string text;
    double x, top;
  } rows[] = {
      {"BS steps back one cell", "ab\bc", U"c", 0.1, 0},
      {"BS stops at the left margin", "\b\bc", U"c", 0, 0},
      {"HT: every 8 columns", "a\tb", U"b", 0.8, 0},
      {"HT: stops of ESC D", esc + "D\x03" + nul + "\tb", U"b", 0.3, 0},
      {"CR returns to the left margin", "abc\rX", U"X", 0, 0},
      {"ESC l n: left margin", esc + "l\x05" + "a\r\nX", U"X", 0.5, 1.0 / 6},
      {"past the 8-inch line the printer wraps", std::string(80, 'a') + "X", U"X", 0, 1.0 / 6},
      {"ESC Q n: the right margin", esc + "Q\x0a" + std::string(10, 'a') + "X", U"X", 0, 1.0 / 6},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = print(r.bytes);
    // The run is looked up by the character after the motion, so that character must begin a run
    // of its own.
    const text_run& t = run(l, 0, r.text);
    EXPECT_NEAR(t.x, r.x, eps);
    EXPECT_NEAR(t.top, r.top, eps);
  }
}

// Bytes from 0x80 up depend on the table in force: 0xE1 is an italic `a`, 0x61 + 0x80, once ESC t
// 0 selects the Epson italic table. In the Proprinter row the byte 0x82 is dropped and the letters
// around it end up in one run.
TEST(DotMatrixText, CharacterTables) {
  struct row {
    const char* name;
    family fam;
    std::string bytes;
    std::u32string text;
  } rows[] = {
      {"code page 437 letters", family::epson, "caf\x82 \x9b", U"caf\u00e9 \u00a2"},
      {"code page 437 graphics", family::ibm, "\xc9\xcd\xbb", U"\u2554\u2550\u2557"},
      {"Epson italic table", family::epson, esc + "t" + nul + "\xe1\xe2", U"ab"},
      {"Proprinter set 1 leaves 0x80-0x9F unprinted", family::ibm,
       esc + "7" +
           "a\x82"
           "b",
       U"ab"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = print(r.bytes, r.fam);
    ASSERT_EQ(l.sheets.size(), 1u);
    // Stops before the first run is read, as a table that printed nothing would leave none.
    ASSERT_FALSE(l.sheets[0].runs.empty());
    EXPECT_EQ(l.sheets[0].runs[0].text, r.text);
  }
  // The italic table has to set the style as well as the letter. The layout is a temporary here,
  // so the flag is read within the same expression, while the run still exists.
  EXPECT_TRUE(run(print(esc + "t" + nul + "\xe1"), 0, U"a").italic);
}

}  // namespace
}  // namespace qv::preview
