// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filter_run.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qv::papp {

// Runs a print body over a job's spooled document and reports failures as the job's message, log
// line and false result. run_filter first asks take_job whose turn it is, if it was given a runs
// record; only the printing turn reaches print_once, which opens document and output, calls the
// body and closes both. The result then goes to end_job under the same printer and job ids, so a
// granted turn must be followed by end_job.
bool fail_job(pappl_job_t* job, const char* reason, ...) {
  char text[512];
  va_list ap;
  va_start(ap, reason);
  std::vsnprintf(text, sizeof text, reason, ap);
  va_end(ap);
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", text);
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
  // Closing comes before any verdict, because output can still fail here after the body has
  // succeeded; out.error is read only afterwards.
  const bool all_written = close_output(&out);
  if (papplJobIsCanceled(job)) {
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Cancelled while printing.");
    return false;
  }
  if (ok && !all_written) return fail_job(job, "%s", out.error);
  // With out.error empty, the message the body set itself stays in place.
  if (!ok && out.error[0] && !out.canceled) fail_job(job, "%s", out.error);
  return ok;
}

}  // namespace

bool run_filter(pappl_job_t* job, pappl_device_t* device, job_runs* runs, print_body body,
                const void* data) {
  const int printer = papplPrinterGetID(papplJobGetPrinter(job));
  const int id = papplJobGetID(job);
  // Without a runs record there is no duplicate check, and the call prints.
  switch (runs ? take_job(runs, printer, id) : run_turn::print) {
    case run_turn::print:
      break;
    case run_turn::duplicate_while_printing:
      // A second thread for a job that another thread prints: it leaves
      // before PAPPL's end of the job, which belongs to the other.
      papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Already printing in another thread.");
      // Does not return, so control cannot fall into the next case.
      pthread_exit(nullptr);
    case run_turn::duplicate_after_success:
      papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Already printed.");
      return true;
    case run_turn::duplicate_after_failure:
      papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Already failed.");
      return false;
  }
  const bool ok = print_once(job, device, body, data);
  // Failures are recorded too, since ok is passed on either way.
  if (runs) end_job(runs, printer, id, ok);
  return ok;
}

}  // namespace qv::papp
