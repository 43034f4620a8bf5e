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

// Handles the job's services give out.
inline constexpr int job_document_handle = 10;
inline constexpr int job_output_handle = 11;

struct job_context {
  const job_request* request;
  const job_io* io;

  bool fault = false;  // a service a job has no use for was called
  char fault_name[32] = {};
  char reason[128] = {};  // the reason kept with the first failure
};

// The record over `ctx`, which must outlive its use. Every open of any name
// gives the document, from where the job's input stands.
services job_services(job_context* ctx);

// Takes the job's input back to the document's first byte for the next
// copy. False when it cannot, with the reason kept.
bool rewind_document(job_context* ctx);

}  // namespace qv
