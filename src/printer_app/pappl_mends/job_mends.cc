// SPDX-License-Identifier: Apache-2.0
// The mends of PAPPL 1.3's jobs: their documents taken into the spool,
// made, checked, answered and cancelled (mends.h lists the faults).
#include <pappl/pappl.h>

#include <cstdarg>
#include <string>

#include "printer_app/access/admin_access.h"
#include "printer_app/pappl_mends/formatted_text.h"
#include "printer_app/pappl_mends/hand_offs.h"
#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/jobs/attribute_fidelity.h"
#include "printer_app/system/document_formats.h"
#include "printer_app/jobs/job_start_gate.h"
#include "printer_app/jobs/lock_order.h"
#include "printer_app/jobs/spool_space.h"
#include "printer_app/system/system.h"
#include "printer_app/state/whole_state.h"

using qv::printer_app::hand_offs;
using qv::printer_app::next_definition;
using qv::printer_app::this_threads_hand_offs;

extern "C" {

// The document is taken by the application, never by PAPPL's own copy,
// whose refusals take the system's lock under the printer's (lock_order.h).
void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job) {
  qv::printer_app::document_copy copy;
  this_threads_hand_offs().copying = &copy;
  qv::printer_app::document_refusal why;
  const bool taken = qv::printer_app::take_document(client, job, &why);
  this_threads_hand_offs().copying = nullptr;
  if (taken) return;
  if (copy.refused)
    qv::printer_app::refuse_document(client, job, IPP_STATUS_ERROR_REQUEST_ENTITY,
                                     qv::printer_app::spool_refusal);
  else
    qv::printer_app::refuse_document(client, job, why.status, why.message);
}

int papplJobOpenFile(pappl_job_t* job, char* fname, size_t fnamesize, const char* directory,
                     const char* ext, const char* mode) {
  using fn = int (*)(pappl_job_t*, char*, size_t, const char*, const char*, const char*);
  static const fn real = next_definition<fn>("papplJobOpenFile");
  if (qv::printer_app::saves_job_attributes(ext, mode)) {
    real(job, fname, fnamesize, directory, ext, "n");
    return qv::printer_app::open_job_file_while_saving(fname);
  }
  const int fd = real(job, fname, fnamesize, directory, ext, mode);
  qv::printer_app::note_document_file(this_threads_hand_offs().copying, fd, ext, mode);
  return fd;
}

ssize_t httpRead2(http_t* http, char* buffer, size_t length) {
  using fn = ssize_t (*)(http_t*, char*, size_t);
  static const fn real = next_definition<fn>("httpRead2");
  qv::printer_app::document_copy* copy = this_threads_hand_offs().copying;
  if (!copy || copy->fd < 0) return real(http, buffer, length);
  if (!qv::printer_app::copy_may_read(copy, length)) return -1;
  const ssize_t n = real(http, buffer, length);
  qv::printer_app::note_copied(copy, n);
  return n;
}

pappl_job_t* _papplJobCreate(pappl_printer_t* printer, int job_id, const char* username,
                             const char* format, const char* job_name, ipp_t* attrs) {
  using fn = pappl_job_t* (*)(pappl_printer_t*, int, const char*, const char*, const char*, ipp_t*);
  static const fn real = next_definition<fn>("_papplJobCreate");
  hand_offs& h = this_threads_hand_offs();
  h.printer_full = false;
  // A new job (a saved one comes with its id) asked for on the local
  // socket belongs to the socket's peer.
  std::string peer;
  if (job_id == 0 && qv::printer_app::local_peer_name(h.client, &peer)) username = peer.c_str();
  pappl_job_t* job = real(printer, job_id, username, format, job_name, attrs);
  if (!job && printer) h.printer_full = qv::printer_app::holds_most_jobs(printer);
  return job;
}

ipp_t* papplClientRespondIPP(pappl_client_t* client, ipp_status_t status, const char* message,
                             ...) {
  using fn = ipp_t* (*)(pappl_client_t*, ipp_status_t, const char*, ...);
  static const fn real = next_definition<fn>("papplClientRespondIPP");
  const bool full = this_threads_hand_offs().printer_full;
  this_threads_hand_offs().printer_full = false;
  if (!message) return real(client, status, nullptr);
  if (status == IPP_STATUS_ERROR_BUSY && full)
    return real(client, status, "%s", qv::printer_app::jobs_refusal);
  char text[1024];
  va_list ap;
  va_start(ap, message);
  qv::printer_app::format_text(text, sizeof text, message, ap);
  va_end(ap);
  return real(client, status, "%s", text);
}

// The document's checks (document_formats.h) after PAPPL's own, then the
// job template's (attribute_fidelity.h), which PAPPL's own follow.
bool _papplJobValidateDocumentAttributes(pappl_client_t* client) {
  using fn = bool (*)(pappl_client_t*);
  static const fn real = next_definition<fn>("_papplJobValidateDocumentAttributes");
  const bool valid = real(client) && qv::printer_app::document_format_taken(client);
  return qv::printer_app::check_job_template(client, valid, &this_threads_hand_offs().rule);
}

// PAPPL 1.3 calls this from the raw socket's abort alone, holding the
// printer's write lock: it would take the system's write lock under it.
// Nothing is asked for: the jobs that have ended are cleaned out with the
// next job's end, which marks the system under no system lock.
void _papplSystemNeedClean(pappl_system_t*) {}

void papplLogJob(pappl_job_t* job, pappl_loglevel_t level, const char* message, ...) {
  using fn = void (*)(pappl_job_t*, pappl_loglevel_t, const char*, ...);
  static const fn real = next_definition<fn>("papplLogJob");
  char text[8192];
  va_list ap;
  va_start(ap, message);
  qv::printer_app::format_text(text, sizeof text, message, ap);
  va_end(ap);
  real(job, level, "%s", text);
  qv::printer_app::note_job_log(job, message);
}

void papplJobCancel(pappl_job_t* job) {
  using fn = void (*)(pappl_job_t*);
  static const fn real = next_definition<fn>("papplJobCancel");
  if (!job) return real(job);
  qv::printer_app::cancel_past_gate(papplJobGetPrinter(job), [&] {
    this_threads_hand_offs().cancelling = true;
    real(job);
    this_threads_hand_offs().cancelling = false;
  });
}

void papplPrinterCancelAllJobs(pappl_printer_t* printer) {
  using fn = void (*)(pappl_printer_t*);
  static const fn real = next_definition<fn>("papplPrinterCancelAllJobs");
  if (!printer) return real(printer);
  qv::printer_app::cancel_past_gate(printer, [&] {
    this_threads_hand_offs().cancelling = true;
    real(printer);
    this_threads_hand_offs().cancelling = false;
  });
}

int cupsArrayAdd(cups_array_t* a, void* e) {
  using fn = int (*)(cups_array_t*, void*);
  static const fn real = next_definition<fn>("cupsArrayAdd");
  if (this_threads_hand_offs().cancelling && qv::printer_app::listed_already(a, e)) return 1;
  return real(a, e);
}

}  // extern "C"
