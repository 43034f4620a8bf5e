// SPDX-License-Identifier: Apache-2.0
// The application's --help: PAPPL's sub-commands and options as this
// command line takes them, the device schemes a printer may have
// (device_rules.h) and the server's own options (system.h).
#pragma once

namespace qv::printer_app {

// Writes the usage on standard output; the main loop's usage callback.
void show_usage(void* data);

}  // namespace qv::printer_app
