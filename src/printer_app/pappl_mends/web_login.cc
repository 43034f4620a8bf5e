// SPDX-License-Identifier: Apache-2.0
// The mend of PAPPL 1.3's login refusals on the web interface's pages.
//
// - papplClientHTMLAuthorize: with an auth-service, a page that needs an
//   admin's login (the settings, Add Printer, a printer's defaults, media
//   and deletion) is refused with the interface's own page of why and how
//   to get the right, with a link back (login_refusal, admin_access.h);
//   PAPPL 1.3 answered a bare status text ("401 - Unauthorized") that a
//   browser shows, unstyled, once its login dialog is closed.
#include <pappl/pappl.h>

#include "printer_app/access/admin_access.h"
#include "printer_app/pappl_mends/next_definition.h"

extern "C" {

bool papplClientHTMLAuthorize(pappl_client_t* client) {
  using fn = bool (*)(pappl_client_t*);
  static const fn real = qv::printer_app::next_definition<fn>("papplClientHTMLAuthorize");
  if (!client || !papplSystemGetAuthService(papplClientGetSystem(client))) return real(client);
  return qv::printer_app::authorize_admin(client);
}

}  // extern "C"
