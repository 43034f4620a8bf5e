// SPDX-License-Identifier: Apache-2.0
// A cache check's answer. PAPPL 1.3 answers "304 Not Modified" with the
// body of an error page ("304 - Not Modified\n") and Content-Length 19; a
// 304 has no body, so a client reads those bytes as the start of the next
// answer on the connection.
#pragma once

#include <pappl/pappl.h>

#include <ctime>

namespace qv::printer_app {

// Answers 304 with the same fields as PAPPL's and Content-Length 0, which
// leaves the connection waiting for the next request; false when the
// answer could not be written.
bool answer_not_modified(pappl_client_t* client, time_t last_modified);

}  // namespace qv::printer_app
