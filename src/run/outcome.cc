// SPDX-License-Identifier: Apache-2.0
#include "run/outcome.h"

namespace qv {

// Several conditions can be noted in one run; the order of these tests decides which one the
// caller sees, a refused set-up first.
int exit_code(const run_outcome& outcome) {
  if (outcome.refused != 0) return outcome.refused;
  if (outcome.not_ready) return exit_not_ready;
  if (outcome.output_failed) return exit_output_failed;
  if (outcome.queue_failed) return exit_queue_failed;
  if (outcome.input_failed || outcome.console_failed) return exit_input_failed;
  return 0;
}

}  // namespace qv
