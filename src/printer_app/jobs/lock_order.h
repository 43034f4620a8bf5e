// SPDX-License-Identifier: Apache-2.0
// The system's lock is never taken while a printer's is held. PAPPL 1.3
// locks the system, then its printers, when it saves its state and
// cleans out old jobs (papplSystemSaveState, papplSystemCleanJobs), lists
// printers (Get-Printers) and stops; two of its paths take them the other
// way, the printer's write lock (and the job's), then the system's write
// lock:
//
// - _papplJobCopyDocumentData's abort: a PWG or Apple raster document for
//   a printer that is busy or holds new jobs, a spool file that cannot be
//   made, written or closed, a document the client stops sending, one the
//   spool has no room for (spool_space.h). Two clients sending page images
//   to one printer locked the whole server within seconds.
// - _papplPrinterRunRaw's abort (the raw socket's job, `-o raw-socket`),
//   through _papplSystemNeedClean.
//
// Every document is therefore taken here, whatever its format: read into a
// spool file and queued as PAPPL queues a file (page images are printed
// from the spool by raster_file.h, never streamed while the client sends),
// and a document that cannot be taken ends its job under the printer's
// and the job's locks alone. The raw socket's abort asks for no clean-up
// (the jobs that have ended are cleaned with the next job's end).
//
// PAPPL 1.3's other paths that hold a printer's lock and then take the
// system's take it to read, which waits on no reader (glibc's read-write
// locks let readers in while a writer waits), only on a writer holding
// it; the one writer of the system that then locks a printer is the
// DNS-SD name collision's callback (dns_sd_printer_callback), left as it
// is. Those read paths:
// start_job (papplSystemIsRunning, events), finish_job and the printer's
// pause, resume and hold (events), _papplPrinterCheckJobs and
// papplJobRelease (_papplJobReleaseNoLock), papplPrinterSetDriverData
// (make_attrs), the web pages' headers and defaults (links, localized
// strings), _papplPrinterRunRaw's wait (papplSystemIsRunning).
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// Why a document was not taken: the answer's status and message.
struct document_refusal {
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
  char message[512] = "";
};

// Reads the request's document into a spool file and queues the job, the
// answer given (successful-ok with the job's id, state, reasons and URI);
// false, the file removed, with why it was not taken.
bool take_document(pappl_client_t* client, pappl_job_t* job, document_refusal* why);

// Ends the job whose document was not taken: the rest of the document
// read and dropped, the answer `status` with `message`, the job aborted
// with `message` as its own.
void refuse_document(pappl_client_t* client, pappl_job_t* job, ipp_status_t status,
                     const char* message);

}  // namespace qv::printer_app
