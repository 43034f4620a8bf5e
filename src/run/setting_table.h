// SPDX-License-Identifier: Apache-2.0
// The one table of the three settings a job can give: body lines per page,
// the left margin and the input text. Each row names the setting as every
// front end spells it (the command line's variable, the print system's PPD
// option, the printer application's IPP attribute) and gives its limits,
// its default and its accepted spellings; the CUPS filter and the printer
// application accept exactly what the table accepts.
//
// The command line reads its variables by its own rules, which stay as they
// are (settings.h): a number is held within -32768..32767, QV_LINES below
// the lowest is refused at set-up with exit code 255, a QV_OFFSET of 0 or
// less is no margin, an unset or unknown QV_INPUT reads bytes.
#pragma once

#include <cstdint>

#include "printer/charset.h"

namespace qv {

struct number_setting {
  const char* variable;   // the command line's environment variable
  const char* option;     // the PPD option of the print system's filter
  const char* attribute;  // the printer application's IPP attribute
  int16_t lowest;
  int16_t highest;
  int16_t fallback;           // when nothing gives a value
  const char* fallback_text;  // the same, as text
};

inline constexpr number_setting lines_setting{
    "QV_LINES", "QuivanLines", "quivan-body-lines", 8, 32767, 75, "75"};
inline constexpr number_setting margin_setting{
    "QV_OFFSET", "QuivanMargin", "quivan-left-margin", 0, 999, 0, "0"};

// The input text's spellings; the first of each encoding is the one the
// print systems list.
struct input_spelling {
  const char* name;
  input_encoding input;
};
inline constexpr input_spelling input_spellings[] = {{"utf-8", input_encoding::utf8},
                                                     {"UTF-8", input_encoding::utf8},
                                                     {"utf8", input_encoding::utf8},
                                                     {"UTF8", input_encoding::utf8},
                                                     {"bytes", input_encoding::bytes}};
struct text_setting {
  const char* variable;
  const char* option;
  const char* attribute;
  const char* fallback;  // the print systems' default
};
inline constexpr text_setting input_setting{"QV_INPUT", "QuivanInput", "quivan-input-text",
                                            "utf-8"};
inline constexpr const char* input_utf8 = "utf-8";
inline constexpr const char* input_bytes = "bytes";

// True when `value` is within the setting's limits.
constexpr bool within(const number_setting& s, long value) {
  return value >= s.lowest && value <= s.highest;
}

// The encoding `text` spells, into *out; false for any other text (also
// nullptr).
bool input_of_spelling(const char* text, input_encoding* out);

}  // namespace qv
