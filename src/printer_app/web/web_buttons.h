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

#include <cstdarg>
#include <string>

namespace qv::printer_app {

// From here until end_page_for, the pages written to `client` are for a
// visitor who may (or may not) change printers.
void start_page_for(pappl_client_t* client, bool may_change);
void end_page_for(pappl_client_t* client);

// True while a page is written for `client` (between the two above).
bool page_written_for(const pappl_client_t* client);
// One piece of such a page (a call's text: PAPPL writes each button and
// each link in one call) as the client is to read it.
std::string piece_for(pappl_client_t* client, const std::string& html);
// PAPPL's papplClientHTMLPrintf into a string: flags, width and precision
// (also as '*' arguments), the sizes h, l, ll and L; %s (null as "(null)")
// and %c (a width of characters) escaped for HTML, numbers and pointers as
// printf writes them, %% as '%'.
std::string html_formatted(const char* format, va_list ap);

}  // namespace qv::printer_app
