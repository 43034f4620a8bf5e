// SPDX-License-Identifier: Apache-2.0
// The run's outcome: every condition that must reach the caller, noted where
// it is found and turned into the program's exit code in one place.
//
// Exit codes, the first that applies: the code of a refused set-up (255);
// 1 the readiness check said stop; 2 the destination could not be opened
// or did not take every byte; 3 the queue program could not be started or
// failed; 4 a file or control file could not be opened or read, or the
// console did not take its text; 0 otherwise.
#pragma once

namespace qv {

inline constexpr int exit_not_ready = 1;
inline constexpr int exit_output_failed = 2;
inline constexpr int exit_queue_failed = 3;
inline constexpr int exit_input_failed = 4;

struct run_outcome {
  int refused = 0;              // the set-up's own exit code, 0 when it went on
  bool not_ready = false;       // the readiness check said stop
  bool output_failed = false;   // the destination did not open or did not take every byte
  bool queue_failed = false;    // the spool file did not reach the queue program
  bool input_failed = false;    // a file or control file could not be opened or read
  bool console_failed = false;  // the console did not take its text
};

int exit_code(const run_outcome& outcome);

}  // namespace qv
