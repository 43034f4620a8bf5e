// SPDX-License-Identifier: Apache-2.0
// Where the server's TLS certificate and key are made and kept
// (pappl_fixes.h): in the folder of its state (server_place.h), "ssl"
// within it. PAPPL 1.3 lets libcups choose, which for root is CUPS's own
// /etc/cups/ssl.
#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "printer_app/server_place.h"

extern "C" {

int cupsSetServerCredentials(const char* path, const char* common_name, int auto_create) {
  using fn = int (*)(const char*, const char*, int);
  static const fn real = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "cupsSetServerCredentials"));
  const std::string state = qv::papp::state_dir_of(std::getenv("SNAP_COMMON"), getuid() == 0);
  if (path || state.empty()) return real(path, common_name, auto_create);
  const std::string ssl = state + "/ssl";
  mkdir(ssl.c_str(), 0700);  // made once; an existing one is used as it is
  return real(ssl.c_str(), common_name, auto_create);
}

}  // extern "C"
