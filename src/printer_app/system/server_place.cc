// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/server_place.h"

#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "printer_app/system/system.h"

// PAPPL's main loop function, declared by hand: with C linkage the linker does not notice a
// signature that differs from the library's.
extern "C" char* _papplMainloopGetServerPath(const char* base_name, uid_t uid, char* buffer,
                                             size_t bufsize);

#ifndef QV_SYSTEM_UNIT
#define QV_SYSTEM_UNIT "/lib/systemd/system/quivan-printer-app.service"
#endif

namespace qv::printer_app {

std::string state_dir_of(const char* snap_common, bool root) {
  // Only null counts as unset, and a set SNAP_COMMON wins for root too.
  if (snap_common) return snap_common;
  return root ? service_state_dir : "";
}

std::string root_socket_of(const char* snap_common, unsigned uid) {
  if (uid != 0 || snap_common) return "";
  return std::string(service_state_dir) + "/" + app_name + ".sock";
}

bool may_start_private_server(const char* snap_common, bool root, bool service_installed) {
  return !root && !snap_common && !service_installed;
}

bool system_service_installed() {
  const std::string local = std::string("/etc/systemd/system/") + app_name + ".service";
  // Only the unit file's presence is tested, so a stopped or disabled service counts as installed
  // as well.
  return access(QV_SYSTEM_UNIT, F_OK) == 0 || access(local.c_str(), F_OK) == 0;
}

std::string own_server_socket() {
  char path[1024];
  // The returned text is copied into the string before the buffer goes out of scope.
  return _papplMainloopGetServerPath(app_name, getuid(), path, sizeof path);
}

bool server_answers_at(const std::string& path) {
  // libcups takes a host name that starts with a slash as a local socket. The wait ends after 1000
  // ms, and no request is sent: the connection itself is the answer.
  http_t* http = httpConnect2(path.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                              1000, nullptr);
  if (!http) return false;
  httpClose(http);
  return true;
}

// *usable is written only on failure, so the caller sets it to true beforehand.
std::string credentials_folder(const char* common_name, bool* usable) {
  const std::string state = state_dir_of(std::getenv("SNAP_COMMON"), getuid() == 0);
  if (state.empty()) return "";
  const std::string folder = state + "/ssl";
  // Made once, for the server's user alone; an existing one is used as it is.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "quivan-printer-app: no folder for the TLS certificate (%s): no TLS.\n",
                 folder.c_str());
    *usable = false;
    return "";
  }
  struct stat made {};
  const std::string certificate = folder + "/" + common_name + ".crt";
  // A certificate that cannot be made is only reported: the folder is still returned and *usable
  // stays as it was.
  if (stat(certificate.c_str(), &made) != 0) {
    constexpr time_t ten_years = 10 * 365 * 86400;
    if (!cupsMakeServerCredentials(folder.c_str(), common_name, 0, nullptr,
                                   std::time(nullptr) + ten_years))
      std::fprintf(stderr, "quivan-printer-app: no TLS certificate made in %s: %s\n",
                   folder.c_str(), cupsLastErrorString());
  }
  return folder;
}

}  // namespace qv::printer_app
