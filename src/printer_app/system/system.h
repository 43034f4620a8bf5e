// SPDX-License-Identifier: Apache-2.0
// The printer application's system: PAPPL's usual server options, listening
// on localhost unless told otherwise, with the text filter and the raw
// pass-through registered for each family's native format.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

namespace qv::printer_app {

inline constexpr const char* app_name = "quivan-printer-app";

// The main loop's system callback. Options as PAPPL's own server takes them
// (-o name=value): log-file, log-level, server-options, server-port,
// spool-directory, admin-group, auth-service, private-server,
// listen-hostname: "localhost" when not given, "*" for every address of the
// machine, and file-device-dir (device_rules.h). server-hostname is not
// taken: PAPPL would rename the machine. `data` is the app_state
// (app_state.h); who may change printers is set up here (admin_access.h).
pappl_system_t* make_system(int num_options, cups_option_t* options, void* data);

// How many jobs a printer holds that have not ended (waiting, held or
// printing). PAPPL 1.3 took any number, and saves every one of them at
// each change: a client sending thousands made every request wait. Past
// it a job is refused as server-error-busy, with `jobs_refusal`.
inline constexpr int max_waiting_jobs = 500;
inline constexpr const char* jobs_refusal =
    "The printer has 500 jobs that have not ended: send this one later.";

// The MIME type of a document from its first bytes: text/plain for text
// (printable bytes, TAB, CR, LF, FF, BS, the SUB that ends DOS files, and
// bytes of 0x80 and above), nullptr for anything else (an ESC, a NUL).
const char* text_type(const unsigned char* header, size_t size, void* data);

// True when `printer` holds as many jobs that have not ended as it takes
// (a job refused for that is answered with jobs_refusal).
bool holds_most_jobs(pappl_printer_t* printer);

}  // namespace qv::printer_app
