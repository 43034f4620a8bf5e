// SPDX-License-Identifier: Apache-2.0
#include "printer_app/options/job_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::printer_app {

namespace {

// A whole decimal integer from lowest to highest, as IPP sends it as text:
// an optional minus sign and digits, nothing else (no blanks, no plus).
bool read_integer(const char* text, int lowest, int highest, int* out) {
  if (!text) return false;
  const char* digits = text[0] == '-' ? text + 1 : text;
  // strtol alone would skip leading blanks and take a plus sign, so " 5", "+5", "12x", a lone "-"
  // and empty text are turned away here.
  if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits)) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // The range is compared while the value is still a long, so a number too big for int is refused
  // rather than cut down; errno catches one too big even for long.
  if (errno != 0 || *end != '\0' || value < lowest || value > highest) return false;
  *out = static_cast<int>(value);
  return true;
}

bool refuse(const char* name, const char* value, char* why, size_t why_size) {
  std::snprintf(why, why_size, "Unsupported value '%s' for '%s'.", value, name);
  return false;
}

}  // namespace

bool check_option_value(const char* name, const char* value, char* why, size_t why_size) {
  if (!name) return true;
  // A null value is read as empty text, which the two integer options refuse.
  const char* v = value ? value : "";
  int ignored;
  if (std::strcmp(name, lines_attribute) == 0) {
    if (!read_integer(v, lines_lowest, lines_highest, &ignored))
      return refuse(name, v, why, why_size);
  } else if (std::strcmp(name, margin_attribute) == 0) {
    if (!read_integer(v, margin_setting.lowest, margin_highest, &ignored))
      return refuse(name, v, why, why_size);
  } else if (std::strcmp(name, input_attribute) == 0) {
    input_encoding ignored_input;
    if (!input_of_spelling(v, &ignored_input)) return refuse(name, v, why, why_size);
  }
  return true;
}

bool job_settings(const printer_family& family, const option_values& v, run_settings* s, char* why,
                  size_t why_size) {
  int lines = lines_default;
  int margin = margin_default;
  // An option not given skips the check and keeps its default; one given but empty is refused.
  if (v.lines && !read_integer(v.lines, lines_lowest, lines_highest, &lines))
    return refuse(lines_attribute, v.lines, why, why_size);
  if (v.margin && !read_integer(v.margin, margin_setting.lowest, margin_highest, &margin))
    return refuse(margin_attribute, v.margin, why, why_size);
  input_encoding input = input_encoding::utf8;
  if (v.input && !input_of_spelling(v.input, &input))
    return refuse(input_attribute, v.input, why, why_size);
  // Nothing is written to s until all three values have passed, so a refusal leaves it as it was.
  // Only the address of family is kept, so the family must outlive the settings.
  s->family = &family;
  // The cast loses nothing, because the range check has already held lines to at most 32767, the
  // largest int16_t.
  s->lines_per_page = static_cast<int16_t>(lines);
  s->left_offset = static_cast<int16_t>(margin);
  s->input = input;
  s->spool_dir = nullptr;
  s->queue_program = nullptr;
  s->first_sheet_fresh = true;
  return true;
}

}  // namespace qv::printer_app
