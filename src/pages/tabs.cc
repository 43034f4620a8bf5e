#include "pages/tabs.h"

#include <cstring>

#include "driver/run_state.h"
#include "pages/scan.h"

namespace qv {

size_t expand_tabs(char* target, const char* source, int tab_width) {
  const char* const end = source + std::strlen(source);
  int count = 0;
  int column = 0;
  const char* p = source;
  while (p < end && count < expansion_limit) {
    // A run of bytes that each count one column goes across whole, cut
    // where the limit stops taking bytes.
    size_t run = static_cast<size_t>(find_first_of3(p, end, '\t', '\r', '\n') - p);
    if (run > 0) {
      const size_t room = static_cast<size_t>(expansion_limit - count);
      if (run > room) run = room;
      std::memcpy(target + count, p, run);
      count += static_cast<int>(run);
      column = static_cast<int>((static_cast<size_t>(column) + run) % static_cast<size_t>(tab_width));
      p += run;
      continue;
    }
    const char c = *p++;
    if (c == '\t') {
      const int spaces = tab_width - column;
      std::memset(target + count, ' ', static_cast<size_t>(spaces));
      count += spaces;
      column = 0;
    } else {
      target[count++] = c;
      if (c == '\r') column = 0;  // LF leaves the column as it is
    }
  }
  target[count] = '\0';
  return static_cast<size_t>(count);
}

}  // namespace qv
