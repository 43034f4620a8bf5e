// SPDX-License-Identifier: Apache-2.0
// A printer's and a job's attributes as an answer gives them, where PAPPL
// 1.3 gets them wrong:
// - the web interface's languages (printer-strings-languages-supported) go
//   to the answer: PAPPL 1.3 added them to the printer's own attributes at
//   every request, one more copy each time, on a list other clients'
//   threads read meanwhile;
// - printer-up-time is at least 1 (PAPPL counts from 0 in a printer's
//   first second, below its range);
// - uri-security-supported has a value for each printer-uri-supported
//   value ("tls" for ipps, "none" for ipp; PAPPL gives "none,tls" whatever
//   URIs the answer holds);
// - nothing the printer does not offer (unoffered_attributes.h), and a
//   printer whose device does not answer is connecting to it, not paused
//   (device_reach.h);
// - a job held until it is released has the reason
//   job-hold-until-specified (PAPPL lists no reason past
//   warnings-detected, and gave such a job no job-state-reasons);
// - jpeg-k-octets-supported has no upper limit of its own (PAPPL makes
//   "0-0" from job-k-octets-supported before the printer has it);
// - a printer made in this run has its own printer-id, not 0.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// The answer to a request for `printer`'s attributes, once PAPPL filled
// it: mended as above.
void mend_printer_answer(pappl_printer_t* printer, ipp_t* response);

// True for the attribute of the web interface's languages.
bool is_web_languages(const char* name);

// True for a job's job-state-reasons with no values; held_reason is the
// one it has.
bool lacks_reasons(const char* name, int num_values);
inline constexpr const char* held_reason[] = {"job-hold-until-specified"};

// The upper end of the range `name` of `group`.
int range_upper(ipp_tag_t group, const char* name, int upper);

// The value of the integer `name` of `group`, for a printer being made with
// the id `id_to_be` (0: none being made).
int printer_id_value(ipp_tag_t group, const char* name, int value, int id_to_be);

}  // namespace qv::printer_app
