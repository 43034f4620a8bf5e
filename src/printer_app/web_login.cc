// SPDX-License-Identifier: Apache-2.0
// The mend of PAPPL 1.3's login refusals on the web interface's pages.
//
// - papplClientHTMLAuthorize: with an auth-service, a page that needs an
//   admin's login (the settings, Add Printer, a printer's defaults, media
//   and deletion) is refused with the interface's own page of why and how
//   to get the right, with a link back (login_refusal, admin_access.h);
//   PAPPL 1.3 answered a bare status text ("401 - Unauthorized") that a
//   browser shows, unstyled, once its login dialog is closed.
#include <dlfcn.h>
#include <pappl/pappl.h>
#include <sys/socket.h>

#include "printer_app/admin_access.h"

extern "C" {

bool papplClientHTMLAuthorize(pappl_client_t* client) {
  using fn = bool (*)(pappl_client_t*);
  static const fn real = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "papplClientHTMLAuthorize"));
  if (!client || !papplSystemGetAuthService(papplClientGetSystem(client))) return real(client);
  if (httpAddrFamily(httpGetAddress(papplClientGetHTTP(client))) == AF_LOCAL)
    return qv::printer_app::local_peer_may_change(client);
  const http_status_t code = papplClientIsAuthorized(client);
  if (code == HTTP_STATUS_CONTINUE) return true;
  qv::printer_app::refuse_login(client, code);
  return false;
}

}  // extern "C"
