// SPDX-License-Identifier: Apache-2.0
// The platform services a print job runs over: the document to read, the
// job's output to write, the job's dates as clock and file stamp, and a
// system with nothing else in it (printer always ready, no key, no
// environment, no programs, the console discarded).
#pragma once

#include <cstddef>
#include <cstdint>

#include "job/print_job_request.h"
#include "platform/services.h"

namespace qv {

struct run_state;

// Handles the job's services give out.
inline constexpr int job_document_handle = 10;
inline constexpr int job_output_handle = 11;

struct job_context {
  const job_request* request;
  const job_io* io;
  const run_state* rs;  // the run, whose page count each new copy takes

  int opens = 0;         // times the document was opened
  bool open_ok = false;  // the last open gave the document
  int64_t pages = 0;     // pages of the copies finished so far
  bool read_failed = false;
  bool rewind_failed = false;
  bool output_failed = false;
  bool fault = false;  // a service a job has no use for was called
  char fault_name[32] = {};
  char reason[128] = {};  // the reason kept with the first failure
};

// The record over `ctx`, which must outlive its use.
services job_services(job_context* ctx);

// The pages of the copies finished so far plus the run's current file.
int64_t job_pages(const job_context& ctx);

}  // namespace qv
