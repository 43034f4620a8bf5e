// SPDX-License-Identifier: Apache-2.0
// The printer options of a job as IPP attributes: their names, the values
// each driver supports and defaults to, and their reading into the run's
// settings. Nothing here depends on PAPPL, so the reading is checked alone.
#pragma once

#include <cstddef>

#include "run/settings.h"

namespace qv::papp {

// Body lines per page, as QV_LINES: an integer, 8 to 32767.
inline constexpr const char* lines_attribute = "quivan-body-lines";
inline constexpr int lines_lowest = 8;
inline constexpr int lines_highest = 32767;
inline constexpr int lines_default = 75;
// The left margin in columns, as QV_OFFSET: an integer, 0 to 32767.
inline constexpr const char* margin_attribute = "quivan-left-margin";
inline constexpr int margin_highest = 32767;
inline constexpr int margin_default = 0;
// The input text: "utf-8" (the default) or "bytes".
inline constexpr const char* input_attribute = "quivan-input-text";
inline constexpr const char* input_utf8 = "utf-8";
inline constexpr const char* input_bytes = "bytes";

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

}  // namespace qv::papp
