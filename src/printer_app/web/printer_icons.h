// SPDX-License-Identifier: Apache-2.0
// The printers' icon (the web interface's and printer-icons): the
// application's own drawing of a dot-matrix printer with continuous paper,
// made at build time by tools/make_printer_icons.cc, in PAPPL's three
// sizes.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// Gives the driver data the icon in its 48, 128 and 512 pixel PNG images
// (data of the program, never freed), in place of PAPPL's own.
void set_printer_icons(pappl_pr_driver_data_t* data);

}  // namespace qv::printer_app
