// SPDX-License-Identifier: Apache-2.0
// The printer options of a job as IPP attributes: their names, the values
// each driver supports and defaults to, and their reading into the run's
// settings. Nothing here depends on PAPPL, so the reading is checked alone.
#pragma once

#include <cstddef>

#include "run/settings.h"

namespace qv::printer_app {

// The three options, by the setting table (run/setting_table.h): body
// lines per page (8 to 32767, 75) and the left margin in columns (0 to
// 999, 0) as integers, the input text as a keyword, "utf-8" (the default,
// also spelt UTF-8, utf8, UTF8) or "bytes".
inline constexpr const char* lines_attribute = lines_setting.attribute;
inline constexpr int lines_lowest = lines_setting.lowest;
inline constexpr int lines_highest = lines_setting.highest;
inline constexpr int lines_default = lines_setting.fallback;
inline constexpr const char* margin_attribute = margin_setting.attribute;
inline constexpr int margin_highest = margin_setting.highest;
inline constexpr int margin_default = margin_setting.fallback;
inline constexpr const char* input_attribute = input_setting.attribute;

// The three values of one job as text, nullptr for one not given (its
// default is then used).
struct option_values {
  const char* lines;
  const char* margin;
  const char* input;
};

// Whether `value` (as text, the way IPP, the web form and the state file
// give it) is one that the option `name` supports: a whole decimal number
// in the option's range, or one of its keywords. False with `why` naming
// the option and the value; names that are no option of these drivers are
// let through.
bool check_option_value(const char* name, const char* value, char* why, size_t why_size);

// Fills `s` for a job on `family`: the family, the three options, a first
// sheet that is fresh, no spool directory or queue program. False when a
// value is not one the attribute supports; `why` then names the attribute
// and the value.
bool job_settings(const printer_family& family, const option_values& v, run_settings* s, char* why,
                  size_t why_size);

}  // namespace qv::printer_app
