// SPDX-License-Identifier: Apache-2.0
// A print job's input and output in memory, and the stream a job gives for
// a document, for tests of the job layer and of the print system's filter.
#pragma once

#include <algorithm>
#include <string>

#include "job/job_run.h"
#include "printer/family.h"

namespace qvtest {

struct memory_job {
  std::string input;
  size_t pos = 0;
  bool fail_reads = false;
  bool can_rewind = true;
  long fail_after = -1;   // input bytes read in all, every copy counted, before reads fail
  int rewind_limit = -1;  // rewinds that succeed before one fails; -1: all
  long accept = -1;       // output bytes taken before writes fail; -1: all
  std::string output;
  int reads = 0;
  int rewinds = 0;  // rewinds asked for
  long read_total = 0;

  qv::job_io io() {
    qv::job_io io{};
    io.ctx = this;
    io.read = [](void* c, void* buf, size_t n) -> long {
      auto* j = static_cast<memory_job*>(c);
      ++j->reads;
      if (j->fail_reads || j->read_total == j->fail_after) return -1;
      size_t k = std::min(n, j->input.size() - j->pos);
      if (j->fail_after >= 0) k = std::min(k, static_cast<size_t>(j->fail_after - j->read_total));
      j->input.copy(static_cast<char*>(buf), k, j->pos);
      j->pos += k;
      j->read_total += static_cast<long>(k);
      return static_cast<long>(k);
    };
    io.rewind = [](void* c) {
      auto* j = static_cast<memory_job*>(c);
      j->pos = 0;
      ++j->rewinds;
      return j->can_rewind && (j->rewind_limit < 0 || j->rewinds <= j->rewind_limit);
    };
    io.write = [](void* c, const void* buf, size_t n) -> long {
      auto* j = static_cast<memory_job*>(c);
      if (j->accept >= 0 && j->output.size() + n > static_cast<size_t>(j->accept)) return -1;
      j->output.append(static_cast<const char*>(buf), n);
      return static_cast<long>(n);
    };
    io.last_error = [](void*) { return "No space left on device"; };
    return io;
  }
};

// A job for the family named `family` with these settings, starting on a
// fresh sheet, with `processing` as its print DTG and `created` as its file
// DTG.
inline qv::job_request job_request_for(const char* family, int lines, int margin,
                                       qv::input_encoding input, int copies, const char* name,
                                       qv::clock_reading processing, qv::clock_reading created) {
  qv::job_request r{};
  r.settings.family = qv::family_by_name(family);
  r.settings.lines_per_page = static_cast<int16_t>(lines);
  r.settings.left_offset = static_cast<int16_t>(margin);
  r.settings.input = input;
  r.settings.first_sheet_fresh = true;
  r.document_name = name;
  r.processing = processing;
  r.created = created;
  r.copies = copies;
  return r;
}

// The stream of `request` over `document`; its result in *result when given.
inline std::string job_stream(const qv::job_request& request, const std::string& document,
                              qv::job_result* result = nullptr) {
  memory_job job;
  job.input = document;
  const qv::job_result r = qv::run_print_job(request, job.io());
  if (result) *result = r;
  return job.output;
}

}  // namespace qvtest
