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
// checks PAPPL runs next on this thread for the same request hold to it.
// `valid` is what the document's checks found; the result is whether the
// request may go on. Any other operation: `valid`, and *rule unchanged.
//
// PAPPL 1.3 tells a value it refuses from one it substitutes by the
// operation alone: Validate-Job refuses every value the printer cannot
// honour, Print-Job and Create-Job substitute it. Its job checks read the
// operation once, by ippGetOperation on the request, straight after the
// document's checks, which this follows: *rule is how that one read of
// that request is to be answered (Validate-Job for a true fidelity,
// Print-Job otherwise). The request is known by its address and its
// request-id, so that a later message at the same address is never taken
// for it.
struct template_rule {
  ipp_t* request = nullptr;
  int request_id = 0;
  ipp_op_t operation = IPP_OP_PRINT_JOB;
};
bool check_job_template(pappl_client_t* client, bool valid, template_rule* rule);

}  // namespace qv::printer_app
