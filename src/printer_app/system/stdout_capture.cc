// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/stdout_capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qv::printer_app {

std::string stdout_of(const std::function<int()>& body, int* status) {
  // Text already buffered goes to the real output first, or it would end up in the file.
  std::fflush(stdout);
  const int file = memfd_create("stdout", MFD_CLOEXEC);
  const int saved = file >= 0 ? dup(1) : -1;
  if (saved < 0 || dup2(file, 1) < 0) {
    if (saved >= 0) ::close(saved);
    if (file >= 0) ::close(file);
    *status = body();
    return "";
  }
  *status = body();
  // The stream is flushed while descriptor 1 is still the file, so the body's last text is
  // captured too.
  std::fflush(stdout);
  dup2(saved, 1);
  ::close(saved);
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    // Reads by position, since writing left the file's offset at its end.
    const ssize_t n = pread(file, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  ::close(file);
  return text;
}

}  // namespace qv::printer_app
