// SPDX-License-Identifier: Apache-2.0
// The mend of where PAPPL 1.3 leaves the server's TLS certificate: to
// libcups, which keeps root's in CUPS's own folder.
//
// - cupsSetServerCredentials: the certificate is made at start and kept in
//   the server's state folder (credentials_folder, server_place.h).
#include <cups/cups.h>

#include <string>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/system/server_place.h"

extern "C" {

int cupsSetServerCredentials(const char* path, const char* common_name, int auto_create) {
  using fn = int (*)(const char*, const char*, int);
  static const fn real = qv::printer_app::next_definition<fn>("cupsSetServerCredentials");
  if (path || !common_name) return real(path, common_name, auto_create);
  bool usable = true;
  const std::string folder = qv::printer_app::credentials_folder(common_name, &usable);
  if (!usable) return 0;
  return real(folder.empty() ? nullptr : folder.c_str(), common_name, auto_create);
}

}  // extern "C"
