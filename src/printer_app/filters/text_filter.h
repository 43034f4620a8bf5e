// SPDX-License-Identifier: Apache-2.0
// The text filter: a text/plain job printed as the formatter's pages in the
// printer's own language, through the same page logic as every other front
// end (job/job_run.h). No readiness check, no blank first sheet; the header
// shows the document's name and the job's creation and processing times;
// the document is printed `copies` times.
#pragma once

#include <pappl/pappl.h>

#include <ctime>

#include "platform/services.h"

namespace qv::printer_app {

// The MIME filter callback; `data` is the family's filter_data (app_state.h).
bool print_text(pappl_job_t* job, pappl_device_t* device, void* data);

// The document name a page header shows: the name without its directory.
const char* document_base_name(const char* name);

}  // namespace qv::printer_app
