// SPDX-License-Identifier: Apache-2.0
// The web interface's login (with an auth-service): a Log In button in the
// navigation bar leads to /login (change_buttons.h), which asks the browser
// for a user name and password (HTTP Basic, checked by PAM as PAPPL checks
// every login) until it has an admin's, and then goes back to the printers
// page; the browser sends the login with every later request. A visitor
// let in is shown no Log In button (web_buttons.h).
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// Registers the page and its button on a system not yet running; nothing
// without an auth-service.
void add_login_page(pappl_system_t* system);

}  // namespace qv::printer_app
