// SPDX-License-Identifier: Apache-2.0
#include "printer_app/text_filter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/clock.h"
#include "job/job_run.h"
#include "printer_app/job_options.h"

namespace qv::papp {

namespace {

// One job at a time runs the page logic.
std::mutex page_logic;

// The context behind the job_io callbacks: print_text fills one per job, and each callback casts
// its void pointer back to it. The error text starts empty and keeps the latest failure, which
// last_error hands out.
struct job_channel {
  int fd;
  pappl_device_t* device;
  char error[128];
};

// Reads errno, so it must come straight after the failed call, before anything else can change it.
void keep_error(job_channel* c, const char* what) {
  std::snprintf(c->error, sizeof c->error, "%s: %s", what, std::strerror(errno));
}

// Gives the bytes read, which may be fewer than asked, 0 at the end of the file and -1 on failure.
// A read interrupted by a signal is tried again, so a signal does not fail the job.
long read_document(void* ctx, void* buf, size_t n) {
  auto* c = static_cast<job_channel*>(ctx);
  ssize_t got;
  do {
    got = ::read(c->fd, buf, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) keep_error(c, "cannot read the document");
  return got;
}

// Rewinding moves the offset of the one open descriptor, so the next read_document starts from the
// first byte again.
bool rewind_document(void* ctx) {
  auto* c = static_cast<job_channel*>(ctx);
  if (lseek(c->fd, 0, SEEK_SET) == 0) return true;
  keep_error(c, "cannot read the document again");
  return false;
}

long write_device(void* ctx, const void* buf, size_t n) {
  auto* c = static_cast<job_channel*>(ctx);
  if (n == 0) return 0;
  // A short write counts as a failure too: 100 bytes taken out of 200 gives -1, not 100.
  if (papplDeviceWrite(c->device, buf, n) == static_cast<ssize_t>(n)) return static_cast<long>(n);
  std::snprintf(c->error, sizeof c->error, "cannot write to the printer");
  return -1;
}

const char* last_error(void* ctx) { return static_cast<job_channel*>(ctx)->error; }

// A job attribute's value as text, "" when the job has none.
void attribute_text(pappl_job_t* job, const char* name, char* out, size_t size) {
  // Emptied first, because option_text takes an empty string to mean that the job has no value.
  out[0] = '\0';
  if (ipp_attribute_t* attr = papplJobGetAttribute(job, name)) ippAttributeString(attr, out, size);
}

// The value of a vendor option: the job's, else the printer's default.
bool option_text(pappl_job_t* job, ipp_t* printer_attrs, const char* name, char* out, size_t size) {
  attribute_text(job, name, out, size);
  if (out[0]) return true;
  // Room for a name of up to 55 characters, "-default" and the closing NUL; a longer one would be
  // cut and its default not found.
  char defname[64];
  std::snprintf(defname, sizeof defname, "%s-default", name);
  if (ipp_attribute_t* attr = ippFindAttribute(printer_attrs, defname, IPP_TAG_ZERO)) {
    ippAttributeString(attr, out, size);
    return out[0] != '\0';
  }
  return false;
}

}  // namespace

// The result points into the name given, so it lives only as long as that does. "a/b.txt" gives
// "b.txt", and a name ending in a slash gives "".
const char* document_base_name(const char* name) {
  if (!name) return "";
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

// Settles the options first, so that a refused value ends the job before the document is opened or
// the device written to. The outcome of run_print_job then goes to the job's page counts, log and
// message.
bool print_text(pappl_job_t* job, pappl_device_t* device, void* data) {
  const auto& family = *static_cast<const printer_family*>(data);

  ipp_t* printer_attrs = papplPrinterGetDriverAttributes(papplJobGetPrinter(job));
  // The values only point into these buffers, which therefore have to stay in place until
  // job_settings has read them.
  char lines[32], margin[32], input[32];
  option_values values{};
  values.lines =
      option_text(job, printer_attrs, lines_attribute, lines, sizeof lines) ? lines : nullptr;
  values.margin =
      option_text(job, printer_attrs, margin_attribute, margin, sizeof margin) ? margin : nullptr;
  values.input =
      option_text(job, printer_attrs, input_attribute, input, sizeof input) ? input : nullptr;
  job_request request{};
  char why[160];
  const bool settings_ok = job_settings(family, values, &request.settings, why, sizeof why);
  // Freed before the result is tested, so both ways out release it; the option texts are copies
  // and do not need it.
  ippDelete(printer_attrs);
  if (!settings_ok) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", why);
    papplJobSetMessage(job, "%s", why);
    return false;
  }

  // PAPPL keeps no document name with the job, so the header shows the
  // job's name (its title), without a directory.
  request.document_name = document_base_name(papplJobGetName(job));
  request.created = local_reading(papplJobGetTimeCreated(job));
  // A time of 0 means that processing has no recorded start, and the present time stands in.
  const time_t processed = papplJobGetTimeProcessed(job);
  request.processing = local_reading(processed ? processed : time(nullptr));
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 0, false);
  // No options, or a copy count of 0 or less, prints one copy.
  request.copies = options && options->copies > 0 ? options->copies : 1;
  papplJobDeletePrintOptions(options);

  job_channel channel{};
  channel.device = device;
  channel.fd = ::open(papplJobGetFilename(job), O_RDONLY | O_CLOEXEC);
  if (channel.fd < 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the document: %s", std::strerror(errno));
    return false;
  }
  const job_io io{&channel, read_document, rewind_document, write_device, last_error};

  job_result result;
  {
    // Held for the run alone: another job can prepare and open its document meanwhile, then waits
    // here. The block ends before the close and the flush, so neither keeps the next job waiting.
    std::lock_guard<std::mutex> one_at_a_time(page_logic);
    result = run_print_job(request, io);
  }
  ::close(channel.fd);
  // The stream reaches the device before the job counts as done.
  papplDeviceFlush(device);
  // Set before the result code is looked at, so a job that fails part way still records the pages
  // its result counts.
  papplJobSetImpressions(job, static_cast<int>(result.pages));
  papplJobSetImpressionsCompleted(job, static_cast<int>(result.pages));
  if (result.code != 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", result.message);
    papplJobSetMessage(job, "%s", result.message);
    return false;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %lld pages.",
              static_cast<long long>(result.pages));
  return true;
}

}  // namespace qv::papp
