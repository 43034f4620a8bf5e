// SPDX-License-Identifier: Apache-2.0
#include "base/text.h"

#include <cstring>

namespace qv {

void upper_case(char* text) {
  for (char* p = text; *p; ++p) *p = upper_letter(*p);
}

bool copy_text(char* dst, size_t size, const char* src) {
  size_t n = std::strlen(src);
  bool fits = n < size;
  if (!fits) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return fits;
}

}  // namespace qv
