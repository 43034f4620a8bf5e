// SPDX-License-Identifier: Apache-2.0
// What every filter does around its printing: the job's document opened,
// its output opened and at the end checked (job_output.h). A job that
// fails ends aborted with the reason as its message; one cancelled ends as
// PAPPL's cancelled.
#pragma once

#include <pappl/pappl.h>

#include "printer_app/filters/job_output.h"

namespace qv::printer_app {

// The printing itself: reads the document from `document` (an open
// descriptor), writes through `out`; false with the reason set as the
// job's message (or out->error set).
using print_body = bool (*)(pappl_job_t* job, int document, job_output* out, const void* data);

// Runs `body` for `job` as the filter PAPPL called with `device`.
bool run_filter(pappl_job_t* job, pappl_device_t* device, print_body body, const void* data);

// Ends the job's run with `reason` (printf-style) as its message and log.
bool fail_job(pappl_job_t* job, const char* reason, ...) __attribute__((format(printf, 2, 3)));

}  // namespace qv::printer_app
