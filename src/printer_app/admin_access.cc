// SPDX-License-Identifier: Apache-2.0
#include "printer_app/admin_access.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printer_app/system.h"

namespace qv::papp {

namespace {

// Where PAPPL's main loop puts the server's local socket.
std::string local_socket_path() {
  if (getuid() != 0)
    return std::string(papplGetTempDir()) + "/" + app_name + std::to_string(getuid()) + ".sock";
  if (const char* snap = std::getenv("SNAP_COMMON"))
    return std::string(snap) + "/" + app_name + ".sock";
  return std::string("/run/") + app_name + ".sock";
}

bool lock_down_socket(pappl_system_t* system, void* data) {
  const gid_t admin_gid = *static_cast<const gid_t*>(data);
  const std::string path = local_socket_path();
  bool ok;
  if (admin_gid != static_cast<gid_t>(-1))
    ok = chown(path.c_str(), static_cast<uid_t>(-1), admin_gid) == 0 &&
         chmod(path.c_str(), 0660) == 0;
  else
    ok = chmod(path.c_str(), 0600) == 0;
  if (!ok)
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Unable to restrict the local socket '%s': %s",
             path.c_str(), std::strerror(errno));
  return false;  // once
}

// Sends `text` as the answer and ends the connection, so that the answer
// PAPPL sends after a refusal never reaches the client.
void answer_and_hang_up(pappl_client_t* client) {
  http_t* http = papplClientGetHTTP(client);
  if (papplClientGetMethod(client) == HTTP_STATE_POST &&
      papplClientGetOperation(client) != IPP_OP_CUPS_NONE) {
    papplClientRespondIPP(client, IPP_STATUS_ERROR_FORBIDDEN, "%s", change_refusal);
    ipp_t* response = papplClientGetResponse(client);
    papplClientRespond(client, HTTP_STATUS_OK, nullptr, "application/ipp", 0, ippLength(response));
  } else {
    char page[1024];
    const int n = std::snprintf(page, sizeof page,
                                "<!DOCTYPE html>\n<html><head><title>Forbidden</title></head>"
                                "<body><h1>Forbidden</h1><p>%s</p></body></html>\n",
                                change_refusal);
    papplClientRespond(client, HTTP_STATUS_FORBIDDEN, nullptr, "text/html", 0,
                       static_cast<size_t>(n));
    httpWrite2(http, page, static_cast<size_t>(n));
  }
  httpFlushWrite(http);
  shutdown(httpGetFd(http), SHUT_WR);
}

// PAPPL asks this for every TCP request that needs more than printing
// rights (and, once set, for printing too: `group` then names no admin).
http_status_t authorize(pappl_client_t* client, const char*, gid_t, void*) {
  const http_state_t method = papplClientGetMethod(client);
  if (method == HTTP_STATE_GET || method == HTTP_STATE_HEAD) return HTTP_STATUS_CONTINUE;
  if (method == HTTP_STATE_POST && papplClientGetOperation(client) != IPP_OP_CUPS_NONE &&
      !is_change(papplClientGetOperation(client)))
    return HTTP_STATUS_CONTINUE;
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s", change_refusal);
  answer_and_hang_up(client);
  return HTTP_STATUS_FORBIDDEN;
}

}  // namespace

bool is_change(ipp_op_t op) {
  switch (op) {
    case IPP_OP_PRINT_JOB:
    case IPP_OP_PRINT_URI:
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_CREATE_JOB:
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_SEND_URI:
    case IPP_OP_CANCEL_JOB:
    case IPP_OP_CANCEL_MY_JOBS:
    case IPP_OP_CLOSE_JOB:
    case IPP_OP_GET_JOB_ATTRIBUTES:
    case IPP_OP_GET_JOBS:
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
    case IPP_OP_GET_PRINTER_SUPPORTED_VALUES:
    case IPP_OP_GET_PRINTERS:
    case IPP_OP_GET_SYSTEM_ATTRIBUTES:
    case IPP_OP_GET_SYSTEM_SUPPORTED_VALUES:
    case IPP_OP_HOLD_JOB:
    case IPP_OP_RELEASE_JOB:
    case IPP_OP_IDENTIFY_PRINTER:
    case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
    case IPP_OP_CREATE_JOB_SUBSCRIPTIONS:
    case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
    case IPP_OP_GET_SUBSCRIPTIONS:
    case IPP_OP_RENEW_SUBSCRIPTION:
    case IPP_OP_CANCEL_SUBSCRIPTION:
    case IPP_OP_GET_NOTIFICATIONS:
      return false;
    default:
      return true;
  }
}

void guard_changes(pappl_system_t* system, const char* auth_service, const char* admin_group,
                   gid_t* admin_gid) {
  *admin_gid = static_cast<gid_t>(-1);
  if (admin_group) {
    if (const group* grp = getgrnam(admin_group)) *admin_gid = grp->gr_gid;
  }
  papplSystemAddTimerCallback(system, 0, 0, lock_down_socket, admin_gid);
  if (!auth_service) papplSystemSetAuthCallback(system, "Basic", authorize, nullptr);
}

}  // namespace qv::papp
