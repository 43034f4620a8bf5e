// SPDX-License-Identifier: Apache-2.0
// What a job's template values the printer cannot honour come to: Print-Job,
// Validate-Job and Create-Job answer alike. Without ipp-attribute-fidelity
// set true, such a value (a size it has not loaded, two-sided, colour, a
// finishing, another output bin, several pages a side, a range of pages,
// more copies than it makes) is left out of the job and returned in the answer's
// unsupported-attributes group, with successful-ok-ignored-or-substituted-
// attributes; with it, the request is refused with
// client-error-attributes-or-values-not-supported. Values of the wrong
// syntax are refused either way.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// The highest copies a job may ask for (copies-supported's upper end).
inline constexpr int copies_highest = 999;

// For a Print-Job, Validate-Job or Create-Job: reads ipp-attribute-fidelity,
// checks the values PAPPL 1.3 takes unchecked (finishings, output-bin,
// number-up) or refuses whatever the fidelity (copies past copies_highest,
// page-ranges where page-ranges-supported is false) by the rule above, and makes the
// checks PAPPL runs next on this thread for the same request hold to it
// (pappl_fixes.h). `valid` is what the document's checks found; the result
// is whether the request may go on. Any other operation: `valid`.
bool check_job_template(pappl_client_t* client, bool valid);

}  // namespace qv::printer_app
