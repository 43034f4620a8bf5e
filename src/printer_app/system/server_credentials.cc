// SPDX-License-Identifier: Apache-2.0
// The mend of where PAPPL 1.3 keeps the server's TLS certificate and key.
//
// - cupsSetServerCredentials: PAPPL names no folder, and libcups then
//   keeps root's credentials in /etc/cups/ssl, which belongs to CUPS. They
//   are kept in the folder of the server's state (server_place.h), "ssl"
//   within it ($SNAP_COMMON/ssl; the system's service and root:
//   /var/lib/quivan-printer-app/ssl), made there at start, self-signed for
//   the server's host name, when there are none yet. A user's server,
//   whose state PAPPL's main loop places, keeps libcups's choice
//   (~/.cups/ssl).
#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/system/server_place.h"

extern "C" {

int cupsSetServerCredentials(const char* path, const char* common_name, int auto_create) {
  using fn = int (*)(const char*, const char*, int);
  static const fn real = qv::printer_app::next_definition<fn>("cupsSetServerCredentials");
  const std::string state =
      qv::printer_app::state_dir_of(std::getenv("SNAP_COMMON"), getuid() == 0);
  if (path || !common_name || state.empty()) return real(path, common_name, auto_create);
  const std::string folder = state + "/ssl";
  // Made once, for the server's user alone; an existing one is used as it is.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "quivan-printer-app: no folder for the TLS certificate (%s): no TLS.\n",
                 folder.c_str());
    return 0;
  }
  struct stat made {};
  const std::string certificate = folder + "/" + common_name + ".crt";
  if (stat(certificate.c_str(), &made) != 0) {
    constexpr time_t ten_years = 10 * 365 * 86400;
    if (!cupsMakeServerCredentials(folder.c_str(), common_name, 0, nullptr,
                                   std::time(nullptr) + ten_years))
      std::fprintf(stderr, "quivan-printer-app: no TLS certificate made in %s: %s\n",
                   folder.c_str(), cupsLastErrorString());
  }
  return real(folder.c_str(), common_name, auto_create);
}

}  // extern "C"
