// SPDX-License-Identifier: Apache-2.0
// The host record, the clock, the environment and the console.
#include "platform/host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host_internal.h"

namespace qv {
namespace host {

context& the_context() {
  static context the_host;
  return the_host;
}

namespace {

// SOURCE_DATE_EPOCH fixes the clock.
void read_clock(void*, clock_reading* now) {
  time_t moment;
  if (!epoch_seconds(std::getenv("SOURCE_DATE_EPOCH"), &moment)) moment = time(nullptr);
  *now = local_reading(moment);
}

const char* get_env(void*, const char* name) { return std::getenv(name); }

bool console_is_terminal(void* ctx) { return isatty(as_context(ctx).console_fd) == 1; }

uint64_t monotonic_ms(void*) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// One file: the same device and inode, whatever the names or links.
bool same_file(void*, int handle_a, int handle_b) {
  struct stat a, b;
  if (handle_a < 0 || handle_b < 0) return false;
  if (fstat(handle_a, &a) != 0 || fstat(handle_b, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

const char* printer_name(void*) {
  return printer_is_standard_output() ? "standard output" : printer_path();
}

services make_record() { return QV_SERVICES_OF(&the_context()); }

}  // namespace
}  // namespace host

const services* host_services() {
  static const services svc = host::make_record();
  return &svc;
}

void host_start() {
  // Standard handles closed by the caller are opened on /dev/null, so that no
  // file opened later takes the console's handle.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        ::close(null_fd);
      }
    }
  }
  // A closed pipe or device then fails the write (EPIPE) instead of ending
  // the program silently.
  signal(SIGPIPE, SIG_IGN);
  if (host::printer_is_standard_output()) host::the_context().console_fd = error_handle;
  host::install_terminal_guards();
}

}  // namespace qv
