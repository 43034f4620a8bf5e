// SPDX-License-Identifier: Apache-2.0
// Texts the way the whole program reads them: upper case and bounded copies.
// The lowest room: it includes nothing of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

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
