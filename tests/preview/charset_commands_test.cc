// SPDX-License-Identifier: Apache-2.0
// The dot-matrix interpreters on the commands that choose how bytes above
// 127 print: ESC t n (the Epson's italic or graphics table), ESC 7 and
// ESC 6 (0x80-0x9F as control codes or as characters, both families). The
// formatter's selection before converted text (ESC t 1 ESC 6, ESC 6) draws
// nothing of its own and leaves the text in code page 437.
#include <gtest/gtest.h>

#include <string>

#include "preview/interpret.h"
#include "support.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

const std::string esc = "\x1b";
const std::string nul(1, '\0');

TEST(CharsetCommands, ChooseHowBytesAbove127Print) {
  const std::string text = "caf\x82 na\x8bve \x92sir";  // 0x8B is VT, 0x92 DC2 as controls
  struct row {
    const char* name;
    family fam;
    std::string stream;
    std::u32string shown;  // every run of the sheet, one after the other
  };
  const row rows[] = {
      {"Epson: the formatter's selection", family::epson, esc + "t\x01" + esc + "6" + text,
       U"café naïve Æsir"},
      {"Epson: after the italic table and ESC 7", family::epson,
       esc + "t" + nul + esc + "7" + esc + "t\x01" + esc + "6" + text, U"café naïve Æsir"},
      {"Epson: ESC 7 makes 0x80-0x9F controls", family::epson, esc + "7caf\x82!", U"caf!"},
      {"Epson: the italic table too", family::epson, esc + "t" + nul + "caf\x82!", U"caf!"},
      {"Proprinter: the formatter's selection", family::ibm, esc + "6" + text, U"café naïve Æsir"},
      {"Proprinter: after ESC 7", family::ibm, esc + "7" + esc + "6" + text, U"café naïve Æsir"},
      {"Proprinter: ESC 7 makes 0x80-0x9F controls", family::ibm, esc + "7caf\x82!", U"caf!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(r.stream + "\r\n\f", r.fam, letter_paper);
    ASSERT_EQ(l.sheets.size(), 1u);
    std::u32string shown;
    for (const text_run& run : l.sheets[0].runs) shown += run.text;
    EXPECT_EQ(testing::ascii(shown), testing::ascii(r.shown));
    EXPECT_TRUE(shown == r.shown);
    // All on the first line, from the left edge.
    ASSERT_FALSE(l.sheets[0].runs.empty());
    EXPECT_EQ(l.sheets[0].runs[0].x, 0.0);
  }
}

}  // namespace
}  // namespace qv::preview
