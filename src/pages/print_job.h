// SPDX-License-Identifier: Apache-2.0
// The file print job: one file, from its name in file_name to its last page.
//
// The console line for the file gets its size, a running percentage after
// every line and a summary of percentage and pages. A file that cannot be
// opened, or that is the destination itself, is reported and nothing
// reaches the destination. Reading stops at the end of the file or at a line
// whose first byte is SUB; a NUL ends its line for counting and printing. A
// failed read ends the file's pages as its end would and is reported on the
// error handle. Each of these faults is noted in the run's outcome.
#pragma once

#include "driver/run_state.h"

namespace qv {

void print_file(run_state* rs);

// Says on the error handle that `name`, an input, is the destination itself,
// and notes the failed input. When the destination is a file whose bytes
// still wait for the run's end (a regular file standing in for the printer),
// it keeps the bytes it held: the output is withdrawn, which is said too, and
// output_withdrawn ends the run.
void refuse_output_as_input(run_state* rs, const char* name);

}  // namespace qv
