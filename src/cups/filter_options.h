// SPDX-License-Identifier: Apache-2.0
// What the print system's filter takes from its queue's PPD and from the
// job's options, turned into a job request's settings, name and dates.
//
// The PPD is read as plain text, with no use of the print system's PPD
// interface: only the keyword *QuivanFamily and the *Default lines of the
// three options matter. A job option overrides the PPD's default, which
// overrides the built-in one (75 lines, no margin, UTF-8 input), with the
// limits and spellings of the setting table (run/setting_table.h):
//
//   QuivanLines   body lines per page, 8 to 32767     ("60", or "Custom.70")
//   QuivanMargin  left margin in columns, 0 to 999    ("4", or "Custom.12")
//   QuivanInput   utf-8 (also UTF-8, utf8, UTF8) or bytes
//
// Any other value of these three, in the job or in the PPD, is an error.
#pragma once

#include <cstddef>
#include <ctime>

#include "platform/services.h"
#include "run/settings.h"

namespace qv {

inline constexpr const char* lines_option = lines_setting.option;
inline constexpr const char* margin_option = margin_setting.option;
inline constexpr const char* input_option = input_setting.option;

struct ppd_settings {
  char family[16];  // *QuivanFamily's value, e.g. "epson"
  char lines[40];   // *DefaultQuivanLines, "" when the PPD has none
  char margin[40];  // *DefaultQuivanMargin
  char input[40];   // *DefaultQuivanInput
};

// Takes the family and the defaults from the PPD text `text`. Returns 0, or
// the number (from 1) of the first line of these keywords that is malformed:
// a NUL byte in its value.
size_t parse_ppd_settings(const char* text, size_t n, ppd_settings* out);

// Reads the PPD at `path` into `out`. False, with the reason in `message`,
// when it cannot be opened or read ("cannot read the PPD file PATH: REASON"),
// has a malformed line of these keywords, or names no family.
bool read_ppd_settings(const char* path, ppd_settings* out, char* message, size_t size);

// Fills `out` (first_sheet_fresh set, no spool) from the job's option text
// (the filter's fifth argument) over the PPD's defaults. False, with the
// option and its value named in `message`, when a value is bad or the
// family unknown.
bool map_filter_options(const char* job_options, const ppd_settings& ppd, run_settings* out,
                        char* message, size_t size);

// The name a job's pages show: document-name-supplied, else the title,
// after its last '/', copied into `store` (cut to fit).
void job_document_name(const char* job_options, const char* title, char* store, size_t size);

// The job's dates: time-at-processing and time-at-creation (seconds since
// 1970) in local time, each else `now`; a SOURCE_DATE_EPOCH of digits only
// (`source_date_epoch`, nullptr when unset) fixes both.
void job_dates(const char* job_options, const char* source_date_epoch, time_t now,
               clock_reading* processing, clock_reading* created);

// Copies: the filter's fourth argument, 1 to 9999; 0 when it is not that.
int job_copies(const char* text);

}  // namespace qv
