// SPDX-License-Identifier: Apache-2.0
// The mend of where PAPPL 1.3 keeps the server's TLS certificate and key.
//
// - cupsSetServerCredentials: PAPPL names no folder, and libcups then
//   keeps root's credentials in /etc/cups/ssl, which belongs to CUPS (and
//   a user's in ~/.cups/ssl). They are kept beside the state file, in the
//   application's own folder: $SNAP_COMMON/ssl when SNAP_COMMON is set
//   (the system's service: /var/lib/quivan-printer-app/ssl), else
//   /var/lib/quivan-printer-app/ssl for root and
//   ~/.config/quivan-printer-app/ssl for a user; made there at start,
//   self-signed for the server's host name, when there are none yet.
#include <dlfcn.h>
#include <pappl/pappl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The folder, made (with the folders above it that are missing) for the
// server's user alone; empty when it cannot be made.
std::string credentials_folder() {
  std::string base;
  if (const char* snap = std::getenv("SNAP_COMMON")) {
    base = snap;
  } else if (getuid() == 0) {
    base = "/var/lib/quivan-printer-app";
  } else if (const char* home = std::getenv("HOME")) {
    base = std::string(home) + "/.config/quivan-printer-app";
  } else {
    return std::string();
  }
  const std::string folder = base + "/ssl";
  for (size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1)) {
    const std::string above = folder.substr(0, folder.find('/', at + 1));
    if (mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  }
  return folder;
}

}  // namespace

extern "C" {

int cupsSetServerCredentials(const char* path, const char* common_name, int auto_create) {
  using fn = int (*)(const char*, const char*, int);
  static const fn real = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "cupsSetServerCredentials"));
  if (path || !common_name) return real(path, common_name, auto_create);
  const std::string folder = credentials_folder();
  if (folder.empty()) {
    std::fprintf(stderr, "quivan-printer-app: no folder for the TLS certificate: no TLS.\n");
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
