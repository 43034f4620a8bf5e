// SPDX-License-Identifier: Apache-2.0
// What the print system's filter takes from a queue's PPD and a job's
// options, over any text: the first byte splits the input into the PPD's
// text and the job's option text. Every value taken is within its limits,
// every name fits its store, and the dates are dates.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cups/filter_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t split = size > 1 ? data[0] % size : 0;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const std::string ppd_text(rest, split > 0 ? split - 1 : 0);
  std::string options(rest + ppd_text.size(), size - 1 - ppd_text.size());
  options.erase(std::find(options.begin(), options.end(), '\0'), options.end());

  qv::ppd_settings ppd;
  if (qv::parse_ppd_settings(ppd_text.data(), ppd_text.size(), &ppd) == 0) {
    if (!std::memchr(ppd.family, '\0', sizeof ppd.family)) abort();
    for (const char* field : {ppd.lines, ppd.margin, ppd.input})
      if (!std::memchr(field, '\0', sizeof ppd.lines)) abort();
    qv::run_settings settings;
    char message[256];
    if (qv::map_filter_options(options.c_str(), ppd, &settings, message, sizeof message)) {
      if (settings.lines_per_page < qv::lines_setting.lowest ||
          settings.lines_per_page > qv::lines_setting.highest)
        abort();
      if (settings.left_offset < qv::margin_setting.lowest ||
          settings.left_offset > qv::margin_setting.highest)
        abort();
    } else if (!std::memchr(message, '\0', sizeof message)) {
      abort();
    }
  }

  char name[64];
  qv::job_document_name(options.c_str(), ppd_text.c_str(), name, sizeof name);
  if (std::strchr(name, '/')) abort();

  qv::clock_reading processing, created;
  qv::job_dates(options.c_str(), nullptr, 0, &processing, &created);
  for (const qv::clock_reading& r : {processing, created}) {
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hour < 0 || r.hour > 23 ||
        r.minute < 0 || r.minute > 59 || r.second < 0 || r.second > 59)
      abort();
  }
  const int copies = qv::job_copies(options.c_str());
  if (copies < 0 || copies > 9999) abort();
  return 0;
}
