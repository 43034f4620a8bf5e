// Tab expansion: every TAB of a line becomes the spaces up to the next stop.
#pragma once

#include <cstddef>

namespace qv {

// Writes `source` (NUL-terminated) into `target` with every TAB replaced by
// tab_width - column spaces, columns counted from 0 and from 0 again after
// every CR; LF leaves the column as it is, every other byte counts one.
// No source byte is taken once 3000 bytes are written; a TAB taken below
// that still writes all its spaces, so `target` needs 3000 + tab_width
// bytes plus the NUL. tab_width must be > 0. Returns the length written.
size_t expand_tabs(char* target, const char* source, int tab_width);

}  // namespace qv
