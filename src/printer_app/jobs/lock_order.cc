// SPDX-License-Identifier: Apache-2.0
#include "printer_app/jobs/lock_order.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// PAPPL 1.3's own, exported though private.
extern "C" {
void _papplClientFlushDocumentData(pappl_client_t* client);
void _papplJobSubmitFile(pappl_job_t* job, const char* filename);
void _papplJobCopyAttributesNoLock(pappl_job_t* job, pappl_client_t* client, cups_array_t* ra);
void _papplJobSetState(pappl_job_t* job, ipp_jstate_t state);
}

namespace qv::printer_app {

namespace {

int compare_names(void* a, void* b, void*) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// The job's id, state, reasons and URI into the answer, as PAPPL gives
// them after a document (its message left out: the job's thread may be
// changing it).
void answer_with_job(pappl_client_t* client, pappl_job_t* job) {
  cups_array_t* ra = cupsArrayNew(compare_names, nullptr);
  cupsArrayAdd(ra, const_cast<char*>("job-id"));
  cupsArrayAdd(ra, const_cast<char*>("job-state"));
  cupsArrayAdd(ra, const_cast<char*>("job-state-reasons"));
  cupsArrayAdd(ra, const_cast<char*>("job-uri"));
  _papplJobCopyAttributesNoLock(job, client, ra);
  cupsArrayDelete(ra);
}

bool refusal(document_refusal* why, ipp_status_t status, const char* what, int error) {
  why->status = status;
  if (error)
    std::snprintf(why->message, sizeof why->message, "%s: %s", what, std::strerror(error));
  else
    std::snprintf(why->message, sizeof why->message, "%s", what);
  return false;
}

}  // namespace

bool take_document(pappl_client_t* client, pappl_job_t* job, document_refusal* why) {
  char filename[1024];
  const int fd = papplJobOpenFile(job, filename, sizeof filename, nullptr, nullptr, "w");
  if (fd < 0) return refusal(why, IPP_STATUS_ERROR_INTERNAL, "Unable to create print file", errno);
  papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Created job file \"%s\", format \"%s\".", filename,
              papplJobGetFormat(job));
  http_t* http = papplClientGetHTTP(client);
  char buffer[16384];
  unsigned long total = 0;
  ssize_t bytes;
  while ((bytes = httpRead2(http, buffer, sizeof buffer)) > 0) {
    for (ssize_t done = 0; done < bytes;) {
      const ssize_t n = write(fd, buffer + done, static_cast<size_t>(bytes - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : ENOSPC;
        close(fd);
        unlink(filename);
        return refusal(why, IPP_STATUS_ERROR_INTERNAL, "Unable to write print file", error);
      }
      done += n;
    }
    total += static_cast<unsigned long>(bytes);
  }
  if (bytes < 0) {
    close(fd);
    unlink(filename);
    return refusal(why, IPP_STATUS_ERROR_INTERNAL, "Unable to read print file.", 0);
  }
  if (close(fd) != 0) {
    const int error = errno;
    unlink(filename);
    return refusal(why, IPP_STATUS_ERROR_INTERNAL, "Unable to write print file", error);
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Received %lu bytes of document data.", total);
  // A job cancelled while its document came in is not queued again.
  if (papplJobGetState(job) >= IPP_JSTATE_CANCELED) {
    unlink(filename);
    papplClientRespondIPP(client, IPP_STATUS_OK, nullptr);
    answer_with_job(client, job);
    return true;
  }
  _papplJobSubmitFile(job, filename);
  papplClientRespondIPP(client, IPP_STATUS_OK, nullptr);
  answer_with_job(client, job);
  return true;
}

void refuse_document(pappl_client_t* client, pappl_job_t* job, ipp_status_t status,
                     const char* message) {
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Aborting job: %s", message);
  _papplClientFlushDocumentData(client);
  papplClientRespondIPP(client, status, "%s", message);
  papplJobSetMessage(job, "%s", message);
  // Cancelling a job that is not printing moves it to the printer's ended
  // jobs under the printer's lock and the job's; then it is marked aborted.
  papplJobCancel(job);
  _papplJobSetState(job, IPP_JSTATE_ABORTED);
  answer_with_job(client, job);
}

}  // namespace qv::printer_app
