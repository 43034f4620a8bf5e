// SPDX-License-Identifier: Apache-2.0
// A print job as a print system hands it over: the run's settings, the
// document's name and dates, the number of copies, and callbacks through
// which the document is read and the printer stream written. Plain records;
// nothing here depends on a print system's own library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/services.h"
#include "run/settings.h"

namespace qv {

struct job_request {
  // The family, lines, margin, input text and first_sheet_fresh are used as
  // they stand; spool_dir and queue_program are ignored (a job always writes
  // to its output).
  run_settings settings;
  // The name the page headers show (upper-cased as the formatter does). A
  // leading '@' is left out, so that the name never reads as a control
  // file; a name of more than 99 bytes is cut to 99, never inside a UTF-8
  // character when the input is UTF-8. Every control byte (below 32, and
  // DEL) shows as '?'; a name that is empty then (nullptr counts as "")
  // shows as "(UNTITLED)".
  const char* document_name;
  clock_reading processing;  // the print DTG
  clock_reading created;     // the file DTG (held to 1980..2107, even seconds)
  int copies;                // >= 1: the document printed that many times
};

// The job's input and output. read and write follow the platform seam's
// rules: read gives the count read, 0 at the end, -1 on an error; write
// takes all n bytes and gives n, or -1 on an error.
struct job_io {
  void* ctx;
  long (*read)(void* ctx, void* buf, size_t n);
  // Back to the document's first byte for the next copy; false when it
  // cannot. May be nullptr when copies is 1: the document is read once.
  bool (*rewind)(void* ctx);
  long (*write)(void* ctx, const void* buf, size_t n);
  // The reason for the last failed read, rewind or write, as text.
  const char* (*last_error)(void* ctx);
};

struct job_result {
  int code;           // 0 when the whole job was written, else failed
  int64_t pages;      // pages written, every copy counted
  char message[256];  // why it failed, for the print system's log; "" when ok
};

}  // namespace qv
