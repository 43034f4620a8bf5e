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

#include <functional>

namespace qv::printer_app {

// Called by a job thread before PAPPL starts the job: false, and nothing
// noted, when the job has already ended (cancelled while it waited);
// otherwise the job is between the gate and its start.
bool begin_job_start(pappl_job_t* job);

// The job has left the gate, started or not (idempotent).
void end_job_start(pappl_job_t* job);

// A line PAPPL logged for the job (its format, before the arguments): the
// job's start leaves the gate.
void note_job_log(pappl_job_t* job, const char* message);

// Runs `cancel` (a job's or a printer's) once no job of `printer` is
// inside the gate (at most a few seconds' wait), while none can enter it.
void cancel_past_gate(pappl_printer_t* printer, const std::function<void()>& cancel);

// True when a cancel would list `element` a second time in `list` (the
// printer's ended jobs): a cancel that comes as the job ends.
bool listed_already(cups_array_t* list, void* element);

}  // namespace qv::printer_app
