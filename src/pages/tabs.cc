#include "pages/tabs.h"

#include <cstring>

#include "driver/run_state.h"

namespace qv {

void expand_tabs(char* target, const char* source, int tab_width) {
  int count = 0;
  int column = 0;
  for (const char* p = source; *p && count < expansion_limit; ++p) {
    const char c = *p;
    if (c == '\t') {
      const int spaces = tab_width - column;
      std::memset(target + count, ' ', static_cast<size_t>(spaces));
      count += spaces;
      column = 0;
      continue;
    }
    target[count++] = c;
    if (c == '\r') {
      column = 0;
    } else if (c != '\n') {
      column = (column + 1) % tab_width;
    }
  }
  target[count] = '\0';
}

}  // namespace qv
