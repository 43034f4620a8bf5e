// SPDX-License-Identifier: Apache-2.0
// What one wrapper hands to another on the same thread. PAPPL calls the
// wrapped functions in a fixed order within one of its own; each field
// below is set by the first wrapper and read by the second, and relies on
// that order. A thread's record is its own (thread_local): a client, a job
// and the main loop each run on a thread of their own.
#pragma once

#include <pappl/pappl.h>

#include "printer_app/jobs/attribute_fidelity.h"
#include "printer_app/jobs/spool_space.h"

namespace qv::printer_app {

struct hand_offs {
  // pthread_create (a client's thread, as it starts) -> _papplJobCreate:
  // the client this thread serves; PAPPL serves each client on a thread of
  // its own, and makes a job on the thread of the client that asked.
  pappl_client_t* client = nullptr;

  // papplLogPrinter -> pthread_create: PAPPL logs "Starting job %d." just
  // before it makes that job's thread, with nothing in between.
  bool next_thread_runs_a_job = false;

  // _papplJobCopyDocumentData -> papplJobOpenFile, httpRead2: PAPPL's copy
  // of a document opens its file and reads the client's body within the
  // copy's call (the application's copy, lock_order.h, does the same).
  document_copy* copying = nullptr;

  // _papplJobCreate -> papplClientRespondIPP: a job refused because its
  // printer holds as many as it takes; the refusal is the next answer PAPPL
  // makes on the thread.
  bool printer_full = false;

  // _papplPrinterCopyAttributesNoLock -> ippAddStrings: the answer PAPPL
  // fills with a printer's attributes, within the copy's call.
  ipp_t* response_being_filled = nullptr;

  // papplDeviceIsSupported -> papplClientRespondIPPUnsupported: PAPPL
  // answers its refusal of a device-uri right after the check.
  char device_refusal[512] = {};

  // papplPrinterCreate -> ippAddInteger: the printer-id a printer being made
  // gets; PAPPL adds its printer-id attribute within the create's call.
  int printer_id_to_be = 0;

  // _papplJobValidateDocumentAttributes -> ippGetOperation: how PAPPL's one
  // read of the request's operation, straight after the document's checks,
  // is answered (attribute_fidelity.h).
  template_rule rule;

  // papplJobCancel, papplPrinterCancelAllJobs -> cupsArrayAdd: a cancel
  // lists the job among the ended ones within its call.
  bool cancelling = false;
};

// This thread's record.
hand_offs& this_threads_hand_offs();

}  // namespace qv::printer_app
