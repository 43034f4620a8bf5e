// SPDX-License-Identifier: Apache-2.0
// A library that end-to-end tests preload into the formatter: read() on the
// file whose path ends in "/" followed by $QV_TEST_FAIL_READ takes the
// bytes up to offset $QV_TEST_FAIL_AFTER (0 when unset) and then fails with
// EIO, as a failing disk or a vanished network file does. Every other read
// goes through unchanged.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using read_function = ssize_t (*)(int, void*, size_t);

bool is_failing_file(int fd) {
  const char* name = getenv("QV_TEST_FAIL_READ");
  if (!name || !*name) return false;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const size_t k = strlen(name);
  return static_cast<size_t>(n) > k && path[n - k - 1] == '/' && strcmp(path + n - k, name) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
  static const read_function next = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
  if (is_failing_file(fd)) {
    const char* after = getenv("QV_TEST_FAIL_AFTER");
    const off_t limit = after ? static_cast<off_t>(atoll(after)) : 0;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= limit) {
      errno = EIO;
      return -1;
    }
    if (static_cast<off_t>(count) > limit - at) count = static_cast<size_t>(limit - at);
  }
  return next(fd, buf, count);
}
