#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/run_state.h"
#include "pages/tabs.h"

namespace {

std::string expand(const std::string& source, int width = 8) {
  char target[qv::expansion_buffer_size];
  std::memset(target, 'X', sizeof target);
  qv::expand_tabs(target, source.c_str(), width);
  return target;
}

TEST(TabExpansion, MovesToTheNextStop) {
  struct row {
    const char* name;
    std::string source;
    std::string expanded;
  } rows[] = {
      {"empty", "", ""},
      {"lone tab", "\t", std::string(8, ' ')},
      {"a tab b", "a\tb", "a" + std::string(7, ' ') + "b"},
      {"tab on a stop is a full cell", "abcdefgh\t", "abcdefgh" + std::string(8, ' ')},
      {"CR restarts the column", "ab\rc\td", "ab\rc" + std::string(7, ' ') + "d"},
      {"LF keeps the column", "ab\n\tx", "ab\n" + std::string(6, ' ') + "x"},
      {"ESC counts as a column", "\x1b\t", "\x1b" + std::string(7, ' ')},
      {"FF counts as a column", "\f\t", "\f" + std::string(7, ' ')},
      {"CR LF copied", "a\tb\r\n", "a       b\r\n"},
      {"two tabs", "\t\tx", std::string(16, ' ') + "x"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(expand(r.source), r.expanded);
  }
}

TEST(TabExpansion, StopsTakingBytesAtTheLimit) {
  const std::string stops = std::string(374, '\t');  // 2992 spaces
  const std::string blanks = std::string(2992, ' ');
  struct row {
    const char* name;
    std::string source;
    std::string expanded;
  } rows[] = {
      {"400 TABs give 3000 spaces", std::string(400, '\t'), std::string(3000, ' ')},
      {"a TAB below the limit writes all its spaces", stops + "a\tzz",
       blanks + "a" + std::string(7, ' ')},
      {"nothing is taken at 3000", stops + "abcdefgh\tzz", blanks + "abcdefgh"},
      // After a CR the column restarts, so a TAB taken at 2999 writes a
      // whole cell: 7 bytes past the limit.
      {"overrun after a CR", stops + "abcdef\r\tzz", blanks + "abcdef\r" + std::string(8, ' ')},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(expand(r.source), r.expanded);
  }
}

}  // namespace
