// SPDX-License-Identifier: Apache-2.0
// Texts the way the whole program reads them: numbers of settings, upper
// case, bounded copies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// A number as the settings give it: leading white space, an optional sign,
// decimal digits up to the first other byte; 0 without digits. Values
// beyond the 16-bit signed range are held at its nearest end.
int16_t parse_setting_number(const char* text);

// A to Z for a to z; any other byte as it is.
inline char upper_letter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Turns a to z into A to Z, in place, up to the first NUL.
void upper_case(char* text);

// Copies `src` into `dst` of `size` bytes, cutting it to fit and always
// putting a NUL. Returns false when it had to cut.
bool copy_text(char* dst, size_t size, const char* src);

}  // namespace qv
