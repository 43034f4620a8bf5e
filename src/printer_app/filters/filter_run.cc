// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/filter_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qv::printer_app {

// Wraps a print body in the opening and closing of its document and output, and turns failures
// into a job message with a false result. run_filter hands straight to print_once, which closes
// the document on each path after opening it, and closes the output before judging the outcome.
// Cancellation is tested first, so a cancelled job gets no error message from here.
bool fail_job(pappl_job_t* job, const char* reason, ...) {
  char text[512];
  va_list ap;
  va_start(ap, reason);
  std::vsnprintf(text, sizeof text, reason, ap);
  va_end(ap);
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", text);
  // The text goes in as an argument, not as the format, since a file name or error in it may
  // contain percent signs.
  papplJobSetMessage(job, "%s", text);
  return false;
}

namespace {

bool print_once(pappl_job_t* job, pappl_device_t* device, print_body body, const void* data) {
  // PAPPL 1.3 hands over NULL when the job has no spool file (gone, or
  // never written).
  const char* filename = papplJobGetFilename(job);
  if (!filename) return fail_job(job, "The document cannot be opened: the job has no file.");
  const int document = ::open(filename, O_RDONLY | O_CLOEXEC);
  if (document < 0) return fail_job(job, "The document cannot be opened: %s", std::strerror(errno));

  job_output out;
  if (!open_output(job, device, &out)) {
    ::close(document);
    return fail_job(job, "%s", out.error);
  }
  bool ok = body(job, document, &out, data);
  ::close(document);
  const bool all_written = close_output(&out);
  if (papplJobIsCanceled(job)) {
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Cancelled while printing.");
    return false;
  }
  // A body that succeeded still fails the job if closing the output did.
  if (ok && !all_written) return fail_job(job, "%s", out.error);
  if (!ok && out.error[0] && !out.canceled) fail_job(job, "%s", out.error);
  return ok;
}

}  // namespace

bool run_filter(pappl_job_t* job, pappl_device_t* device, print_body body, const void* data) {
  return print_once(job, device, body, data);
}

}  // namespace qv::printer_app
