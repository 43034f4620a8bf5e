// SPDX-License-Identifier: Apache-2.0
#include "direct_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "job/job_run.h"

namespace qvtest {

namespace {

qv::clock_reading utc_reading(time_t moment) {
  tm t{};
  gmtime_r(&moment, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace

std::string direct_run(const std::string& document, const std::string& name, const job_outcome& job,
                       const direct_settings& d) {
  struct memory {
    const std::string* in;
    size_t pos = 0;
    std::string out;
  } m;
  m.in = &document;
  qv::job_io io{};
  io.ctx = &m;
  io.read = [](void* c, void* buf, size_t n) -> long {
    auto* m = static_cast<memory*>(c);
    const size_t k = std::min(n, m->in->size() - m->pos);
    m->in->copy(static_cast<char*>(buf), k, m->pos);
    m->pos += k;
    return static_cast<long>(k);
  };
  io.rewind = [](void* c) {
    static_cast<memory*>(c)->pos = 0;
    return true;
  };
  io.write = [](void* c, const void* buf, size_t n) -> long {
    static_cast<memory*>(c)->out.append(static_cast<const char*>(buf), n);
    return static_cast<long>(n);
  };
  io.last_error = [](void*) { return ""; };
  qv::job_request r{};
  r.settings.family = qv::family_by_name(d.family);
  r.settings.lines_per_page = static_cast<int16_t>(d.lines);
  r.settings.left_offset = static_cast<int16_t>(d.margin);
  r.settings.input = d.input;
  r.settings.first_sheet_fresh = true;
  r.document_name = name.c_str();
  r.processing = utc_reading(job.processed);
  r.created = utc_reading(job.created);
  r.copies = d.copies;
  const qv::job_result result = qv::run_print_job(r, io);
  EXPECT_EQ(result.code, 0) << result.message;
  return m.out;
}

}  // namespace qvtest
