// SPDX-License-Identifier: Apache-2.0
// The main loop's `options` and `status` sub-commands as the application
// shows them. PAPPL 1.3's `options` names its copies option -c, which the
// command line does not take (it is -n, as --help says), and lists none of
// the drivers' own options; its `status` of a server without printers says
// "idle since Thu, 01 Jan 1970", of a server that is not running says so
// and exits 0, of a printer that does not exist gives the same 1970, runs
// the reasons into the date ("...GMTmedia-empty.") and leaves its
// connection open.
#pragma once

#include <cups/cups.h>

namespace qv::printer_app {

using listing_function = int (*)(const char* base_name, int num_options, cups_option_t* options);

// PAPPL's listing (`real`) with the copies option as -n and the drivers'
// options, their ranges and the printer's defaults after the job options.
int show_options(const char* base_name, int num_options, cups_option_t* options,
                 listing_function real);

// "Running, STATE since DATE, REASONS." of the server or the printer the
// options name (the server's start for a server without printers); 1,
// with the reason, for a server not running or a printer it does not
// have.
int show_status(const char* base_name, int num_options, cups_option_t* options);

}  // namespace qv::printer_app
