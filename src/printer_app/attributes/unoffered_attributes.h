// SPDX-License-Identifier: Apache-2.0
// What a printer's attributes never offer: PAPPL 1.3 gives every printer a
// mopria-certified value (these printers are not certified) and a
// printer-supply-info-uri, a page it has only for printers that report
// supplies (none here: the address answers 404).
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// Takes mopria-certified and printer-supply-info-uri out of an answer's
// printer attributes; leaves everything else as it is.
void leave_out_unoffered(ipp_t* response);

}  // namespace qv::printer_app
