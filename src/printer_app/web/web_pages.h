// SPDX-License-Identifier: Apache-2.0
// The printers' own "Printing Defaults" and "Media" pages, served in place
// of PAPPL 1.3's at the same paths (/NAME/printing, /NAME/media).
//
// PAPPL's defaults page offers orientation, colour, quality, content and
// scaling, which change nothing on these printers, and its media chooser
// leaves out every "custom_" size, so a printer with a continuous form
// loaded shows Letter and saves Letter. These pages offer the media loaded
// (every size the driver has, continuous forms included, kept as it is on
// save), the resolution when the driver has more than one, and the
// printer's own options under their labels (web_labels.h), each value
// checked where every default is (check_option_value) before anything is
// saved.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// The system's printer-creation callback: registers the two pages for the
// new printer before PAPPL adds its own, which then give way (PAPPL keeps
// the first resource at a path). The pages find their printer by the path
// of each request, so a page outliving its printer answers "not found".
void add_printer_pages(pappl_printer_t* printer, void* data);

}  // namespace qv::printer_app
