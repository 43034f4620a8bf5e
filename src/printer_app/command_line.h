// SPDX-License-Identifier: Apache-2.0
// The command line as PAPPL 1.3's main loop should read it.
#pragma once

#include <string>
#include <vector>

namespace qv::papp {

// `-n COPIES` becomes `-o copies=COPIES`: PAPPL 1.3's main loop keeps -n
// as "num-copies", which its submit never reads, so the job had one copy.
void mend_command_line(std::vector<std::string>* args);

// True for the server that PAPPL's main loop starts when a sub-command
// finds none: "server -o private-server=true".
bool started_by_sub_command(const std::vector<std::string>& args);

}  // namespace qv::papp
