// SPDX-License-Identifier: Apache-2.0
// The mends of PAPPL 1.3's checks of who may do what (mends.h lists the
// faults; admin_access.h holds the rules).
#include <pappl/pappl.h>

#include "printer_app/access/admin_access.h"
#include "printer_app/pappl_mends/next_definition.h"

using qv::printer_app::next_definition;

extern "C" {

http_status_t papplClientIsAuthorized(pappl_client_t* client) {
  using fn = http_status_t (*)(pappl_client_t*);
  static const fn real = next_definition<fn>("papplClientIsAuthorized");
  // Answered here: PAPPL, seeing the refusal, cancels nothing.
  if (qv::printer_app::cancel_own_jobs(client)) return HTTP_STATUS_FORBIDDEN;
  if (!qv::printer_app::local_peer_may_change(client)) return HTTP_STATUS_FORBIDDEN;
  return real(client);
}

// PAPPL 1.3 checks a client's access to a printer and its jobs here, and
// lets every client of the local socket through, and every client on TCP
// without authentication: who may change a job or a printer is checked
// first.
http_status_t _papplClientIsAuthorizedForGroup(pappl_client_t* client, bool allow_remote,
                                               const char* group, gid_t group_id) {
  using fn = http_status_t (*)(pappl_client_t*, bool, const char*, gid_t);
  static const fn real = next_definition<fn>("_papplClientIsAuthorizedForGroup");
  if (!qv::printer_app::may_make_request(client)) return HTTP_STATUS_FORBIDDEN;
  if (allow_remote && qv::printer_app::prints_without_login(client, group))
    return HTTP_STATUS_CONTINUE;
  return real(client, allow_remote, group, group_id);
}

}  // extern "C"
