// SPDX-License-Identifier: Apache-2.0
// A job is cancelled either before its thread starts it or after PAPPL has
// made it processing, never in between. PAPPL 1.3's job thread makes the
// job processing whatever its state: a job cancelled while pending, just
// as its thread started, then printed nothing and read aborted ("the job
// has no file"), and was listed twice among the printer's ended jobs (its
// cancel had listed it once). A job thread passes the gate before it
// starts the job, and leaves it when PAPPL logs "Starting print job.",
// which PAPPL does under the printer's lock just before it makes the job
// processing; a cancel waits until no job of its printer is in between.
// A cancel that comes as the job ends (its client read the state before)
// lists it among the ended jobs once, not a second time.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// Called by a job thread before PAPPL starts the job: false, and nothing
// noted, when the job has already ended (cancelled while it waited);
// otherwise the job is between the gate and its start.
bool begin_job_start(pappl_job_t* job);

// The job has left the gate, started or not (idempotent).
void end_job_start(pappl_job_t* job);

}  // namespace qv::printer_app
