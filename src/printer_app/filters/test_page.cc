// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/test_page.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printer_app/filters/alignment_page.h"
#include "printer_app/options/driver_names.h"

namespace qv::printer_app {

namespace {

// Makes the test page as a uniquely named temporary file and later recognises such a file by its
// name alone. Both functions build the path from PAPPL's temporary directory and this prefix, so
// the two must stay in step.
constexpr const char* test_page_prefix = "quivan-test-page-";

}  // namespace

bool is_test_page_file(const char* filename) {
  if (!filename) return false;
  const std::string dir = std::string(papplGetTempDir()) + "/" + test_page_prefix;
  // The rest of the name may hold no slash, so a path into a subdirectory whose name starts with
  // the prefix does not match.
  return std::strncmp(filename, dir.c_str(), dir.size()) == 0 &&
         !std::strchr(filename + dir.size(), '/');
}

const char* test_page_file(pappl_printer_t* printer, char* buffer, size_t size) {
  const printer_family* family = family_of_driver(papplPrinterGetDriverName(printer));
  if (!family) return nullptr;
  const std::string page = alignment_page(*family, papplPrinterGetName(printer));
  const int n = std::snprintf(buffer, size, "%s/%sXXXXXX", papplGetTempDir(), test_page_prefix);
  // A name cut short would lose part of the XXXXXX that mkstemp needs to fill in.
  if (n < 0 || static_cast<size_t>(n) >= size) return nullptr;
  const int fd = mkstemp(buffer);
  if (fd < 0) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Unable to create the test page: %s",
                    std::strerror(errno));
    return nullptr;
  }
  size_t done = 0;
  // A write may take only part of the page, so it continues from `done`; an interrupted one is
  // tried again.
  while (done < page.size()) {
    const ssize_t k = ::write(fd, page.data() + done, page.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
  ::close(fd);
  if (done == page.size()) return buffer;
  papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Unable to write the test page: %s",
                  std::strerror(errno));
  ::unlink(buffer);
  return nullptr;
}

}  // namespace qv::printer_app
