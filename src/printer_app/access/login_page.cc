// SPDX-License-Identifier: Apache-2.0
#include "printer_app/access/login_page.h"

#include "printer_app/access/admin_access.h"
#include "printer_app/web/change_buttons.h"

namespace qv::printer_app {

namespace {

// Answers the login page: the printers page for a visitor let in, else
// the refusal (PAPPL's request for a login, or why the login is not an
// admin's).
bool login_page(pappl_client_t* client, void*) {
  if (may_change_printers(client))
    return papplClientRespondRedirect(client, HTTP_STATUS_SEE_OTHER, "/");
  if (!local_peer_may_change(client)) return true;  // answered
  const http_status_t code = papplClientIsAuthorized(client);
  refuse_login(client, code == HTTP_STATUS_CONTINUE ? HTTP_STATUS_UNAUTHORIZED : code);
  return true;
}

}  // namespace

void add_login_page(pappl_system_t* system) {
  if (!papplSystemGetAuthService(system)) return;
  papplSystemAddResourceCallback(system, login_path, "text/html", login_page, nullptr);
  papplSystemAddLink(system, "Log In", login_path,
                     PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_HTTPS_REQUIRED);
}

}  // namespace qv::printer_app
