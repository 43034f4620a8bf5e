// SPDX-License-Identifier: Apache-2.0
#include "driver/text.h"

#include <cstring>

namespace qv {

int16_t parse_setting_number(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int32_t value = 0;  // magnitude, held just past the 16-bit range
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) return static_cast<int16_t>(-value);
  return static_cast<int16_t>(value > 32767 ? 32767 : value);
}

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
