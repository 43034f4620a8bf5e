// SPDX-License-Identifier: Apache-2.0
#include "printer_app/admin_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qv::papp {

namespace {

// Answers with `text` and ends the connection, so that the answer PAPPL
// sends after a refusal never reaches the client.
void answer_and_hang_up(pappl_client_t* client, const char* text) {
  http_t* http = papplClientGetHTTP(client);
  // Taken only when the request carries an IPP operation: the refusal then travels as an IPP
  // status with `text` as its message, under HTTP 200. Everything else gets a small HTML page
  // under 403.
  if (papplClientGetMethod(client) == HTTP_STATE_POST &&
      papplClientGetOperation(client) != IPP_OP_CUPS_NONE) {
    papplClientRespondIPP(client, IPP_STATUS_ERROR_FORBIDDEN, "%s", text);
    ipp_t* response = papplClientGetResponse(client);
    papplClientRespond(client, HTTP_STATUS_OK, nullptr, "application/ipp", 0, ippLength(response));
  } else {
    char page[1024];
    const int n = std::snprintf(page, sizeof page,
                                "<!DOCTYPE html>\n<html><head><title>Forbidden</title></head>"
                                "<body><h1>Forbidden</h1><p>%s</p></body></html>\n",
                                text);
    papplClientRespond(client, HTTP_STATUS_FORBIDDEN, nullptr, "text/html", 0,
                       static_cast<size_t>(n));
    httpWrite2(http, page, static_cast<size_t>(n));
  }
  // The order matters: what libcups still buffers must reach the socket before its sending side is
  // closed, or the client would see a bare hang-up. Only sending ends here, so the descriptor
  // stays open for its owner to close.
  httpFlushWrite(http);
  shutdown(httpGetFd(http), SHUT_WR);
}

// PAPPL asks this for every TCP request that needs more than printing
// rights (and, once set, for printing too: `group` then names no admin).
http_status_t authorize(pappl_client_t* client, const char*, gid_t, void*) {
  const http_state_t method = papplClientGetMethod(client);
  if (method == HTTP_STATE_GET || method == HTTP_STATE_HEAD) return HTTP_STATUS_CONTINUE;
  // An IPP request passes when is_change says no: Get-Jobs continues, Pause-Printer falls through
  // to the refusal. A POST without an operation falls through as well.
  if (method == HTTP_STATE_POST && papplClientGetOperation(client) != IPP_OP_CUPS_NONE &&
      !is_change(papplClientGetOperation(client)))
    return HTTP_STATUS_CONTINUE;
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s", change_refusal);
  answer_and_hang_up(client, change_refusal);
  return HTTP_STATUS_FORBIDDEN;
}

// Whether the user or group is in the admin group, by the reentrant
// look-ups: PAPPL serves its clients on several threads, and
// getgrnam's and getpwuid's answers live in storage each call overwrites.
bool in_admin_group(pappl_system_t* system, uid_t uid, gid_t gid) {
  char name[256];
  // Without a group name nobody counts as a member.
  if (!papplSystemGetAdminGroup(system, name, sizeof name) || !name[0]) return false;
  std::vector<char> buffer(16384);
  group admin_entry{};
  group* admin = nullptr;
  // ERANGE means the entry did not fit, so the buffer doubles from 16 KiB and the look-up runs
  // again, up to 1 MiB. If it still fails, `admin` stays null and the answer is no.
  while (getgrnam_r(name, &admin_entry, buffer.data(), buffer.size(), &admin) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (!admin) return false;
  // Only the id is kept, since the user look-up below reuses the buffer that holds this entry's
  // strings.
  const gid_t admin_gid = admin->gr_gid;
  // The peer's own group settles it before the user database is asked, so a uid without an entry
  // there can still match.
  if (gid == admin_gid) return true;
  passwd user_entry{};
  passwd* user = nullptr;
  while (getpwuid_r(uid, &user_entry, buffer.data(), buffer.size(), &user) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (!user) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // When the array is too small the call fails and puts the needed number in `count`: with 70
  // groups the first call fails at 64, the array grows to 70 and the second call fills it. On
  // success `count` is the number found, so the loop below goes by it and not by the array's size.
  if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
  }
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<size_t>(i)] == admin_gid) return true;
  }
  return false;
}

}  // namespace

bool local_peer_may_change(pappl_client_t* client) {
  http_t* http = papplClientGetHTTP(client);
  // True for a TCP client means only that this check does not stop it; its rights are decided
  // elsewhere.
  if (httpAddrFamily(httpGetAddress(http)) != AF_LOCAL) return true;
  ucred peer{};
  socklen_t size = sizeof peer;
  // The call's success has to be tested first: `peer` starts zeroed, and after a failed call its
  // uid 0 would pass for root. A failure therefore ends in the refusal.
  if (getsockopt(httpGetFd(http), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
      (peer.uid == 0 || peer.uid == geteuid() ||
       in_admin_group(papplClientGetSystem(client), peer.uid, peer.gid)))
    return true;
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Change refused to uid %d: %s",
                 static_cast<int>(peer.uid), local_refusal);
  // Once this returns false the client has its answer and the sending side is closed, so a caller
  // must not answer again.
  answer_and_hang_up(client, local_refusal);
  return false;
}

bool is_change(ipp_op_t op) {
  // The list names what is not a change, and whatever is missing from it counts as one. A new
  // operation is thus refused without an auth-service until it gets a case here.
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

void guard_changes(pappl_system_t* system, const char* auth_service) {
  // With an auth-service no callback is installed, which leaves the decision to PAPPL's own
  // authentication.
  if (!auth_service) papplSystemSetAuthCallback(system, "Basic", authorize, nullptr);
}

}  // namespace qv::papp
