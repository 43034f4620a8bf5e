// SPDX-License-Identifier: Apache-2.0
// The buttons a page of the web interface offers (web_buttons.cc): while a
// page is shown to a client, what the page writes through
// papplClientHTMLPrintf and papplClientHTMLPuts is written for who the
// client is: one who may not change printers gets no button for a change
// (change_buttons.h), one who may gets no login link. PAPPL 1.3 offered
// Add Printer, Delete, Save Changes, Set as Default and every form's
// button to everyone, and every change then ended on a refusal.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// From here until end_page_for, the pages written to `client` are for a
// visitor who may (or may not) change printers.
void start_page_for(pappl_client_t* client, bool may_change);
void end_page_for(pappl_client_t* client);

}  // namespace qv::printer_app
