// SPDX-License-Identifier: Apache-2.0
#include "run/settings.h"

#include "platform/services.h"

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

void read_settings(const services& os, run_settings* s) {
  s->family = &family_for_choice(os_get_env(os, "QV_PRINTER"));
  const char* lines = os_get_env(os, "QV_LINES");
  s->lines_per_page = lines ? parse_setting_number(lines) : 75;
  const char* offset = os_get_env(os, "QV_OFFSET");
  s->left_offset = offset ? parse_setting_number(offset) : 0;
  s->input = read_input_setting(os_get_env(os, "QV_INPUT"));
  s->spool_dir = os_get_env(os, "QV_SPOOL");
  s->queue_program = os_get_env(os, "QV_DPRINT");
  s->simd = os_get_env(os, "QV_SIMD");
  s->first_sheet_fresh = false;
}

}  // namespace qv
