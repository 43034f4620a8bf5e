// SPDX-License-Identifier: Apache-2.0
// The run's record: the streams and the outcome of the run, and the records
// of the subsystems it puts together (the printer profile and the page
// layout, the file being printed, the spool), each handed to the subsystem
// that owns it.
#pragma once

#include "pages/file_pages.h"
#include "pages/layout.h"
#include "platform/services.h"
#include "platform/text_stream.h"
#include "run/outcome.h"
#include "spool/spool.h"

namespace qv {

struct run_state {
  const services* svc;     // the run's services, from run() on; the streams keep them too
  out_stream destination;  // the printer device or the spool file, text mode
  out_stream console;      // standard output, text mode
  in_stream control_file;  // open only while a control file is walked
  run_outcome outcome;     // what the exit code must tell
  page_layout layout;      // the pages, for the printer profile, into destination
  printed_file file;       // the file being printed, onto layout
  spool_state spool;       // the spool file and its hand-off
};

// Sets every record to its state before start-up: no services, streams
// closed, texts empty, counters 0; the layout writes to destination and the
// file's pages go to the layout and the console.
void reset_run_state(run_state* rs);

}  // namespace qv
