// SPDX-License-Identifier: Apache-2.0
// Runs one print job through the formatter's own run: the same set-up, page
// strings, header, layout, tabs and UTF-8 conversion, with the document as
// the one file printed `copies` times and the printer stream going to the
// job's output. Each copy after the first starts on the sheet the last
// one's closing form feed brought up: N copies are N sets of sheets, with
// no blank form between them on continuous paper. No readiness check, key wait, spool file,
// hand-off or console: the job's own services (job_services.h) answer for the system.
//
// Jobs may run at once on different threads: each runs over its own record
// of services and its own run record, and shares nothing else with another
// (only its request and io are the caller's, for the call's duration).
#pragma once

#include "job/print_job_request.h"

namespace qv {

// Validates the request (a family, lines_per_page >= 8, copies >= 1; a
// failed check writes nothing and reads nothing) and runs it. The result's
// code is 0 only when the document was read whole every time and every byte
// of the stream was written; pages counts the pages of every copy.
job_result run_print_job(const job_request& request, const job_io& io);

}  // namespace qv
