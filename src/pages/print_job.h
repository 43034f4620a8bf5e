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

}  // namespace qv
