// SPDX-License-Identifier: Apache-2.0
// Which server the sub-commands reach (mends.h): root's in the
// service's state folder (server_place.h), and none started in the
// background where that would stand beside the service. PAPPL 1.3's
// sub-commands that find no server start one ("server -o
// private-server=true") that runs until it is shut down; as root it took
// the service's socket path, and when the service started, it was left
// running without it.
#include <pappl/pappl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/system/server_place.h"

extern "C" {

char* _papplMainloopGetServerPath(const char* base_name, uid_t uid, char* buffer, size_t bufsize) {
  using fn = char* (*)(const char*, uid_t, char*, size_t);
  static const fn real = qv::printer_app::next_definition<fn>("_papplMainloopGetServerPath");
  const std::string root = qv::printer_app::root_socket_of(std::getenv("SNAP_COMMON"), uid);
  if (root.empty()) return real(base_name, uid, buffer, bufsize);
  std::snprintf(buffer, bufsize, "%s", root.c_str());
  return buffer;
}

http_t* _papplMainloopConnect(const char* base_name, bool auto_start) {
  using fn = http_t* (*)(const char*, bool);
  static const fn real = qv::printer_app::next_definition<fn>("_papplMainloopConnect");
  if (!auto_start ||
      qv::printer_app::may_start_private_server(std::getenv("SNAP_COMMON"), getuid() == 0,
                                                qv::printer_app::system_service_installed()))
    return real(base_name, auto_start);
  http_t* http = real(base_name, false);
  if (!http) std::fprintf(stderr, "%s: Server is not running.\n", base_name);
  return http;
}

}  // extern "C"
