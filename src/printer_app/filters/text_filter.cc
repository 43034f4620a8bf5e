// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/text_filter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "job/job_run.h"
#include "printer_app/options/app_state.h"
#include "printer_app/filters/filter_run.h"
#include "printer_app/options/job_options.h"

namespace qv::printer_app {

namespace {

struct job_channel {
  int fd;
  job_output* out;
  char error[sizeof job_output::error];
};

void keep_error(job_channel* c, const char* what) {
  std::snprintf(c->error, sizeof c->error, "%s: %s", what, std::strerror(errno));
}

long read_document(void* ctx, void* buf, size_t n) {
  auto* c = static_cast<job_channel*>(ctx);
  ssize_t got;
  do {
    got = ::read(c->fd, buf, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) keep_error(c, "cannot read the document");
  return got;
}

bool rewind_document(void* ctx) {
  auto* c = static_cast<job_channel*>(ctx);
  if (lseek(c->fd, 0, SEEK_SET) == 0) return true;
  keep_error(c, "cannot read the document again");
  return false;
}

long write_device(void* ctx, const void* buf, size_t n) {
  auto* c = static_cast<job_channel*>(ctx);
  const long w = write_output(c->out, buf, n);
  if (w < 0) std::snprintf(c->error, sizeof c->error, "%s", c->out->error);
  return w;
}

const char* last_error(void* ctx) { return static_cast<job_channel*>(ctx)->error; }

// The whole value of an attribute as text ("" for none).
std::string attribute_text(ipp_attribute_t* attr) {
  if (!attr) return "";
  char small[64];
  const size_t n = ippAttributeString(attr, small, sizeof small);
  if (n < sizeof small) return small;
  std::string text(n + 1, '\0');
  ippAttributeString(attr, text.data(), text.size());
  text.resize(n);
  return text;
}

// The value of a vendor option: the job's, else the printer's default
// when that is one the option supports (a state file may hold any), else
// nothing (the built-in default).
bool option_text(pappl_job_t* job, ipp_t* printer_attrs, const char* name, std::string* out) {
  *out = attribute_text(papplJobGetAttribute(job, name));
  if (!out->empty()) return true;
  const std::string defname = std::string(name) + "-default";
  *out = attribute_text(ippFindAttribute(printer_attrs, defname.c_str(), IPP_TAG_ZERO));
  if (out->empty()) return false;
  char why[160];
  if (check_option_value(name, out->c_str(), why, sizeof why)) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The printer's default is not used: %s", why);
  return false;
}

bool print_document(pappl_job_t* job, int document, job_output* out, const void* data) {
  const auto& family = *static_cast<const filter_data*>(data)->family;

  // The printer's defaults: PAPPL keeps them only in its driver
  // attributes, whose copy shares nothing with the printer's
  // (ippCopyAttribute, message_search.h), so that jobs and clients may copy
  // them at once.
  ipp_t* printer_attrs = papplPrinterGetDriverAttributes(papplJobGetPrinter(job));
  std::string lines, margin, input;
  option_values values{};
  values.lines = option_text(job, printer_attrs, lines_attribute, &lines) ? lines.c_str() : nullptr;
  values.margin =
      option_text(job, printer_attrs, margin_attribute, &margin) ? margin.c_str() : nullptr;
  values.input = option_text(job, printer_attrs, input_attribute, &input) ? input.c_str() : nullptr;
  job_request request{};
  char why[160];
  const bool settings_ok = job_settings(family, values, &request.settings, why, sizeof why);
  ippDelete(printer_attrs);
  if (!settings_ok) return fail_job(job, "%s", why);

  // PAPPL keeps no document name with the job, so the header shows the
  // job's name (its title), without a directory.
  request.document_name = document_base_name(papplJobGetName(job));
  request.created = local_reading(papplJobGetTimeCreated(job));
  const time_t processed = papplJobGetTimeProcessed(job);
  request.processing = local_reading(processed ? processed : time(nullptr));
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 0, false);
  request.copies = options && options->copies > 0 ? options->copies : 1;
  papplJobDeletePrintOptions(options);

  job_channel channel{};
  channel.fd = document;
  channel.out = out;
  const job_io io{&channel, read_document, rewind_document, write_device, last_error};

  // Jobs on other printers run the page logic at the same time, each over
  // its own services (job/job_run.h).
  const job_result result = run_print_job(request, io);
  papplJobSetImpressions(job, static_cast<int>(result.pages));
  papplJobSetImpressionsCompleted(job, static_cast<int>(result.pages));
  if (result.code != 0) {
    if (out->canceled) return false;
    return fail_job(job, "%s", result.message);
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %lld pages.",
              static_cast<long long>(result.pages));
  return true;
}

}  // namespace

const char* document_base_name(const char* name) {
  if (!name) return "";
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

bool print_text(pappl_job_t* job, pappl_device_t* device, void* data) {
  return run_filter(job, device, print_document, data);
}

}  // namespace qv::printer_app
