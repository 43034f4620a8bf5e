// SPDX-License-Identifier: Apache-2.0
// The program's entry: answers --help and --version, or runs over the host
// services.
#include <cstdio>

#include "platform/host.h"
#include "run/run.h"
#include "run/usage.h"

namespace {
qv::run_state the_run;  // large buffers: kept out of the stack
}

int main(int argc, char** argv) {
  // Answered before the host starts: no printer, no spool directory, no
  // print queue is touched.
  const qv::info_request info = qv::info_request_of(argc - 1, argv + 1);
  if (info != qv::info_request::none) {
    std::fputs(qv::info_text(info), stdout);
    return std::fflush(stdout) == 0 ? 0 : 4;
  }
  qv::host_start();
  qv::reset_run_state(&the_run);
  return qv::run(*qv::host_services(), &the_run, argc - 1, argv + 1);
}
