// SPDX-License-Identifier: Apache-2.0
#include "printer_app/access/admin_access.h"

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

#include "printer_app/web/refusal_page.h"

namespace qv::printer_app {

namespace {

// The web interface's Add Printer page, which looks for printers (USB, an
// SNMP broadcast on the network, DNS-SD) each time it is shown, for two
// seconds: of use only to who may add one.
bool lists_devices(const char* uri) {
  if (!uri) return false;
  const size_t path = std::strcspn(uri, "?");
  return path == std::strlen("/addprinter") && std::strncmp(uri, "/addprinter", path) == 0;
}

// PAPPL asks this for every TCP request that needs more than printing
// rights (and, once set, for printing too: `group` then names no admin).
// Judged from the request itself: a page read (but the Add Printer page),
// or an IPP request that changes nothing, goes on; everything else (a web
// form, a change, a request of another kind) is refused.
http_status_t authorize(pappl_client_t* client, const char*, gid_t, void*) {
  switch (kind_of_request(client)) {
    case request_kind::page:
      if (!lists_devices(papplClientGetURI(client))) return HTTP_STATUS_CONTINUE;
      break;
    case request_kind::ipp: {
      const ipp_op_t op = operation_of_request(client);
      if (op != IPP_OP_CUPS_NONE && !is_change(op)) return HTTP_STATUS_CONTINUE;
      break;
    }
    case request_kind::form:
    case request_kind::unknown:
      break;
  }
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s", change_refusal);
  answer_and_hang_up(client, change_refusal);
  return HTTP_STATUS_FORBIDDEN;
}

// Calls `lookup`, a reentrant look-up (getpwuid_r, getgrnam_r) into
// `buffer`, again with a buffer twice as large while the entry does not fit
// (up to 1 MiB).
template <typename Lookup>
void look_up(std::vector<char>& buffer, Lookup lookup) {
  while (lookup() == ERANGE && buffer.size() < (1u << 20)) buffer.resize(buffer.size() * 2);
}

// The name and the primary group of the user `uid`; false when there is
// no such user. By the reentrant look-up: PAPPL serves its clients on
// several threads, and getpwuid's answer lives in storage each call
// overwrites.
bool user_of(uid_t uid, std::string* name, gid_t* primary) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* user = nullptr;
  look_up(buffer, [&] { return getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &user); });
  if (!user) return false;
  *name = user->pw_name;
  if (primary) *primary = user->pw_gid;
  return true;
}

// Whether the user or group is in the admin group (getgrnam_r, reentrant
// as above).
bool in_admin_group(pappl_system_t* system, uid_t uid, gid_t gid) {
  char name[256];
  if (!papplSystemGetAdminGroup(system, name, sizeof name) || !name[0]) return false;
  std::vector<char> buffer(16384);
  group admin_entry{};
  group* admin = nullptr;
  look_up(buffer,
          [&] { return getgrnam_r(name, &admin_entry, buffer.data(), buffer.size(), &admin); });
  if (!admin) return false;
  const gid_t admin_gid = admin->gr_gid;
  if (gid == admin_gid) return true;
  std::string user;
  gid_t primary = 0;
  if (!user_of(uid, &user, &primary)) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (getgrouplist(user.c_str(), primary, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (getgrouplist(user.c_str(), primary, groups.data(), &count) < 0) return false;
  }
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<size_t>(i)] == admin_gid) return true;
  }
  return false;
}

// Whether the request carries a login (HTTP's Authorization field).
bool sends_login(pappl_client_t* client) {
  const char* login = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_AUTHORIZATION);
  return login && *login;
}

bool is_local(pappl_client_t* client) {
  return httpAddrFamily(httpGetAddress(papplClientGetHTTP(client))) == AF_LOCAL;
}

// The credentials of the local socket's peer; false when they cannot be
// read.
bool peer_of(pappl_client_t* client, ucred* peer) {
  socklen_t size = sizeof *peer;
  return getsockopt(httpGetFd(papplClientGetHTTP(client)), SOL_SOCKET, SO_PEERCRED, peer, &size) ==
         0;
}

bool may_change_printers(pappl_client_t* client, const ucred& peer) {
  return peer.uid == 0 || peer.uid == geteuid() ||
         in_admin_group(papplClientGetSystem(client), peer.uid, peer.gid);
}

bool user_name_is(uid_t uid, const char* name) {
  std::string user;
  return name && user_of(uid, &user, nullptr) && user == name;
}

// The user the request names (requesting-user-name): who a TCP client
// without authentication is. Null when it names none.
const char* requesting_user(pappl_client_t* client) {
  return ippGetString(
      ippFindAttribute(papplClientGetRequest(client), "requesting-user-name", IPP_TAG_NAME), 0,
      nullptr);
}

// Whether the client may change the request's job.
bool may_change_job(pappl_client_t* client) {
  pappl_job_t* job = papplClientGetJob(client);
  if (!job) return true;  // PAPPL answers that there is no such job
  const char* owner = papplJobGetUsername(job);
  bool allowed = false;
  if (is_local(client)) {
    ucred peer{};
    allowed = peer_of(client, &peer) &&
              (may_change_printers(client, peer) || user_name_is(peer.uid, owner));
  } else {
    const char* claimed = requesting_user(client);
    allowed = claimed && owner && std::strcmp(claimed, owner) == 0;
  }
  if (allowed) return true;
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s request for job %d of \"%s\" refused: %s",
                 ippOpString(operation_of_request(client)), papplJobGetID(job), owner ? owner : "",
                 job_refusal);
  answer_and_hang_up(client, job_refusal);
  return false;
}

// The jobs of one owner on a printer, by id.
struct owned_jobs {
  const char* owner;
  std::vector<int> ids;
};

void collect_owned(pappl_job_t* job, void* data) {
  auto* jobs = static_cast<owned_jobs*>(data);
  const char* owner = papplJobGetUsername(job);
  if (owner && std::strcmp(owner, jobs->owner) == 0) jobs->ids.push_back(papplJobGetID(job));
}

}  // namespace

bool local_peer_name(pappl_client_t* client, std::string* name) {
  ucred peer{};
  return client && is_local(client) && peer_of(client, &peer) && user_of(peer.uid, name, nullptr);
}

void answer_and_hang_up(pappl_client_t* client, const char* text, ipp_status_t status,
                        http_status_t page_status) {
  http_t* http = papplClientGetHTTP(client);
  // The rest of the request's body is read first (as much as PAPPL reads
  // of a form at most): a connection closed with some of it unread is
  // reset, and the client may then lose the answer.
  if (httpGetState(http) == HTTP_STATE_POST_RECV) {
    char buffer[8192];
    size_t taken = 0;
    ssize_t n;
    while (taken < (2u << 20) && (n = httpRead2(http, buffer, sizeof buffer)) > 0)
      taken += static_cast<size_t>(n);
  }
  if (kind_of_request(client) == request_kind::ipp && papplClientGetResponse(client)) {
    if (text)
      papplClientRespondIPP(client, status, "%s", text);
    else
      papplClientRespondIPP(client, status, nullptr);
    ipp_t* response = papplClientGetResponse(client);
    papplClientRespond(client, HTTP_STATUS_OK, nullptr, "application/ipp", 0, ippLength(response));
  } else {
    const bool login = !is_local(client) && papplSystemGetAuthService(papplClientGetSystem(client));
    answer_refusal_page(client, text ? text : "", page_status,
                        kind_of_request(client) == request_kind::form, login);
  }
  httpFlushWrite(http);
  shutdown(httpGetFd(http), SHUT_WR);
}

request_kind kind_of_request(pappl_client_t* client) {
  switch (papplClientGetMethod(client)) {
    case HTTP_STATE_GET:
    case HTTP_STATE_HEAD:
      return request_kind::page;
    case HTTP_STATE_POST: {
      // PAPPL's own test: the field as it is, nothing after the type.
      const char* type = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_CONTENT_TYPE);
      return type && std::strcmp(type, "application/ipp") == 0 ? request_kind::ipp
                                                               : request_kind::form;
    }
    default:
      return request_kind::unknown;
  }
}

ipp_op_t operation_of_request(pappl_client_t* client) {
  if (kind_of_request(client) != request_kind::ipp) return IPP_OP_CUPS_NONE;
  ipp_t* request = papplClientGetRequest(client);
  return request ? ippGetOperation(request) : IPP_OP_CUPS_NONE;
}

bool authorize_admin(pappl_client_t* client) {
  if (is_local(client)) return local_peer_may_change(client);
  // PAPPL's own authentication of an admin (HTTP Basic, PAM).
  const http_status_t code = papplClientIsAuthorized(client);
  if (code == HTTP_STATUS_CONTINUE) return true;
  refuse_login(client, code);
  return false;
}

bool may_post_form(pappl_client_t* client) {
  const request_kind kind = kind_of_request(client);
  if (kind == request_kind::page) return true;
  if (kind == request_kind::form &&
      (is_local(client) || papplSystemGetAuthService(papplClientGetSystem(client))))
    return authorize_admin(client);
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s", change_refusal);
  answer_and_hang_up(client, change_refusal);
  return false;
}

std::string login_refusal(pappl_client_t* client, http_status_t code) {
  char group[256] = "";
  papplSystemGetAdminGroup(papplClientGetSystem(client), group, sizeof group);
  const std::string admins =
      group[0] ? std::string("a member of the admin group ") + group : "a user of this machine";
  switch (code) {
    case HTTP_STATUS_UNAUTHORIZED:
      return "Changing printers needs a login: log in (Log In) with the user name and password "
             "of " +
             admins + ", or use the sub-commands as root on this machine.";
    case HTTP_STATUS_FORBIDDEN: {
      const char* user = papplClientGetUsername(client);
      const std::string name = user && *user ? user : "USER";
      return "The user " + name + " is not " + admins +
             (group[0] ? std::string(": root adds them with adduser ") + name + " " + group +
                             ", and they then log in again."
                       : ".");
    }
    case HTTP_STATUS_UPGRADE_REQUIRED:
      return "A login from another machine needs an encrypted connection: open the page with "
             "https:// in place of http://.";
    default:
      return std::string("The login was not taken: ") + httpStatus(code) + ".";
  }
}

void refuse_login(pappl_client_t* client, http_status_t code) {
  const std::string why = login_refusal(client, code);
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Refused (%s): %s", httpStatus(code), why.c_str());
  answer_and_hang_up(client, why.c_str(), IPP_STATUS_ERROR_FORBIDDEN, code);
}

bool may_change_printers(pappl_client_t* client) {
  if (is_local(client)) {
    ucred peer{};
    return peer_of(client, &peer) && may_change_printers(client, peer);
  }
  if (!papplSystemGetAuthService(papplClientGetSystem(client))) return false;
  // Asked only of a client that sends a login: without one PAPPL's answer
  // is a request for it.
  return sends_login(client) && papplClientIsAuthorized(client) == HTTP_STATUS_CONTINUE;
}

bool cancel_own_jobs(pappl_client_t* client) {
  if (operation_of_request(client) != IPP_OP_CANCEL_MY_JOBS) return false;
  std::string requester;
  if (is_local(client)) {
    ucred peer{};
    if (!peer_of(client, &peer)) return false;  // refused as a change
    if (may_change_printers(client, peer)) return false;
    user_of(peer.uid, &requester, nullptr);
  } else {
    if (papplSystemGetAuthService(papplClientGetSystem(client))) return false;
    if (const char* claimed = requesting_user(client)) requester = claimed;
  }
  pappl_printer_t* printer = papplClientGetPrinter(client);
  if (printer && !requester.empty()) {
    owned_jobs jobs{requester.c_str(), {}};
    papplPrinterIterateActiveJobs(printer, collect_owned, &jobs, 1, 0);
    // Cancelled once the iteration has let go of the printer.
    for (int id : jobs.ids) {
      if (pappl_job_t* job = papplPrinterFindJob(printer, id)) papplJobCancel(job);
    }
    papplLogClient(client, PAPPL_LOGLEVEL_INFO, "Cancel-My-Jobs: %d jobs of \"%s\" cancelled.",
                   static_cast<int>(jobs.ids.size()), requester.c_str());
  }
  answer_and_hang_up(client, nullptr, IPP_STATUS_OK);
  return true;
}

bool local_peer_may_change(pappl_client_t* client) {
  if (!is_local(client)) return true;
  ucred peer{};
  if (peer_of(client, &peer) && may_change_printers(client, peer)) return true;
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Change refused to uid %d: %s",
                 static_cast<int>(peer.uid), local_refusal);
  answer_and_hang_up(client, local_refusal);
  return false;
}

bool may_make_request(pappl_client_t* client) {
  // Pages and web forms are judged by the authorization callback and the
  // form gate (may_post_form); a request of no kind is refused.
  const request_kind kind = kind_of_request(client);
  if (kind == request_kind::page || kind == request_kind::form) return true;
  const ipp_op_t op = operation_of_request(client);
  if (op == IPP_OP_CUPS_NONE) {
    answer_and_hang_up(client, change_refusal);
    return false;
  }
  if (is_local(client)) {
    if (is_job_change(op)) return may_change_job(client);
    return !is_change(op) || local_peer_may_change(client);
  }
  // With an auth-service, PAPPL's own check of a login, and of the login
  // a change of a printer asks for; a client that sends none prints and
  // changes its own jobs as without one (prints_without_login).
  if (papplSystemGetAuthService(papplClientGetSystem(client)) &&
      (sends_login(client) || is_change(op)))
    return true;
  return !is_job_change(op) || may_change_job(client);
}

bool prints_without_login(pappl_client_t* client, const char* group) {
  pappl_system_t* system = papplClientGetSystem(client);
  if (is_local(client) || !papplSystemGetAuthService(system) || sends_login(client)) return false;
  const ipp_op_t op = operation_of_request(client);
  if (op == IPP_OP_CUPS_NONE || is_change(op)) return false;
  // A printer's own group of users who may print keeps PAPPL's check.
  char admin[256] = "";
  papplSystemGetAdminGroup(system, admin, sizeof admin);
  return !group || std::strcmp(group, admin) == 0;
}

bool is_job_change(ipp_op_t op) {
  switch (op) {
    case IPP_OP_CANCEL_JOB:
    case IPP_OP_HOLD_JOB:
    case IPP_OP_RELEASE_JOB:
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_SEND_URI:
    case IPP_OP_CLOSE_JOB:
      return true;
    default:
      return false;
  }
}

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

void guard_changes(pappl_system_t* system, const char* auth_service) {
  if (!auth_service) papplSystemSetAuthCallback(system, "Basic", authorize, nullptr);
}

}  // namespace qv::printer_app
