// SPDX-License-Identifier: Apache-2.0
// The command line as PAPPL 1.3's main loop should read it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qv::printer_app {

// `-n COPIES` becomes `-o copies=COPIES`: PAPPL 1.3's main loop keeps -n
// as "num-copies", which its submit never reads, so the job had one copy.
void mend_command_line(std::vector<std::string>* args);

// False when an `-o name=value` gives one of the drivers' options a value
// it does not support (check_option_value, job_options.h); `why` then
// says which. PAPPL 1.3's sub-commands send what strtol makes of it
// ("0100x" as 100).
bool command_line_values_supported(const std::vector<std::string>& args, char* why,
                                   size_t why_size);

// The value of the last `-o name=value` for `name` (one -o may give
// several, "a=1 b='x y'", as PAPPL's main loop reads them), or none.
std::optional<std::string> command_line_option(const std::vector<std::string>& args,
                                               const std::string& name);

// The sub-command the main loop runs: the first of its sub-commands' names
// among the arguments that are neither options nor their values; "" when
// there is none (the main loop then submits the files named).
std::string sub_command(const std::vector<std::string>& args);

// True for the server that PAPPL's main loop starts when a sub-command
// finds none: "server -o private-server=true".
bool started_by_sub_command(const std::vector<std::string>& args);

}  // namespace qv::printer_app
