// SPDX-License-Identifier: Apache-2.0
#include "run/settings.h"

#include <cstring>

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

bool input_of_spelling(const char* text, input_encoding* out) {
  if (!text) return false;
  for (const input_spelling& s : input_spellings) {
    if (std::strcmp(text, s.name) == 0) {
      *out = s.input;
      return true;
    }
  }
  return false;
}

input_encoding read_input_setting(const char* value) {
  input_encoding input = input_encoding::bytes;
  return input_of_spelling(value, &input) ? input : input_encoding::bytes;
}

void read_settings(const services& svc, run_settings* s) {
  s->family = &family_for_choice(os_get_env(svc, "QV_PRINTER"));
  const char* lines = os_get_env(svc, lines_setting.variable);
  s->lines_per_page = lines ? parse_setting_number(lines) : lines_setting.fallback;
  const char* offset = os_get_env(svc, margin_setting.variable);
  s->left_offset = offset ? parse_setting_number(offset) : margin_setting.fallback;
  s->input = read_input_setting(os_get_env(svc, input_setting.variable));
  s->spool_dir = os_get_env(svc, "QV_SPOOL");
  s->queue_program = os_get_env(svc, "QV_DPRINT");
  s->simd = os_get_env(svc, "QV_SIMD");
  s->first_sheet_fresh = false;
  s->files_follow_on = false;
}

}  // namespace qv
