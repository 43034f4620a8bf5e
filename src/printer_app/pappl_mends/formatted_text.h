// SPDX-License-Identifier: Apache-2.0
// The text a wrapper of a printf-like function hands on as "%s": PAPPL's
// own formats, filled in by the arguments once, so that the library's
// function is given no format of the caller's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace qv::printer_app {

// `format` (null: no text) with `ap`, cut at `size` - 1 bytes, into `text`.
inline void format_text(char* text, std::size_t size, const char* format, va_list ap) {
  if (format)
    std::vsnprintf(text, size, format, ap);
  else if (size > 0)
    text[0] = '\0';
}

}  // namespace qv::printer_app
