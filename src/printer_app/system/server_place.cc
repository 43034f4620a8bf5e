// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/server_place.h"

#include <cups/cups.h>
#include <unistd.h>

#include "printer_app/system/system.h"

extern "C" char* _papplMainloopGetServerPath(const char* base_name, uid_t uid, char* buffer,
                                             size_t bufsize);

#ifndef QV_SYSTEM_UNIT
#define QV_SYSTEM_UNIT "/lib/systemd/system/quivan-printer-app.service"
#endif

namespace qv::printer_app {

std::string state_dir_of(const char* snap_common, bool root) {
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
  return access(QV_SYSTEM_UNIT, F_OK) == 0 || access(local.c_str(), F_OK) == 0;
}

std::string own_server_socket() {
  char path[1024];
  return _papplMainloopGetServerPath(app_name, getuid(), path, sizeof path);
}

bool server_answers_at(const std::string& path) {
  http_t* http = httpConnect2(path.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                              1000, nullptr);
  if (!http) return false;
  httpClose(http);
  return true;
}

}  // namespace qv::printer_app
