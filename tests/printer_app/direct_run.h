// SPDX-License-Identifier: Apache-2.0
// What a job must print: the page logic run directly, in memory, with the
// settings and the times the server reports for the job (the server runs
// in UTC).
#pragma once

#include <string>

#include "app_server.h"
#include "run/settings.h"

namespace qvtest {

struct direct_settings {
  const char* family;
  int lines = 75;
  int margin = 0;
  qv::input_encoding input = qv::input_encoding::utf8;
  int copies = 1;
};

// The stream the page logic writes for `document` printed as `job`.
std::string direct_run(const std::string& document, const std::string& name, const job_outcome& job,
                       const direct_settings& d);

}  // namespace qvtest
