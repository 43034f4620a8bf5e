// SPDX-License-Identifier: Apache-2.0
// The printer device PRN: the path in QV_PRN, its status from the kernel's
// printer driver, and its opening for output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host_internal.h"
#include "platform/printer_port.h"

namespace qv::host {

const char* printer_path() {
  const char* path = std::getenv("QV_PRN");
  return path ? path : "/dev/lp0";
}

bool printer_is_standard_output() { return std::strcmp(printer_path(), "-") == 0; }

// Only a character device is opened: opening a FIFO without a reader would
// fail, and a file has no status to read.
uint8_t printer_status(void*) {
  printer_probe probe;
  if (printer_is_standard_output()) return bios_status(probe);  // no printer to ask
  struct stat st;
  if (stat(printer_path(), &st) != 0) {
    probe.error = errno;
    return bios_status(probe);
  }
  probe.char_device = S_ISCHR(st.st_mode);
  if (!probe.char_device) return bios_status(probe);
  const int fd = ::open(printer_path(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    probe.error = errno;
    return bios_status(probe);
  }
  probe = probe_port(fd);
  ::close(fd);
  return bios_status(probe);
}

namespace {

// An unnamed file to read and write in `dir`, gone as soon as it is closed
// (also when the program is killed); -1 when none can be made there.
int unnamed_file(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || errno == EACCES || errno == EROFS || errno == ENOENT) return fd;
  // A file system without O_TMPFILE: a private name, removed at once.
  std::string name = dir + "/.quivan-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// Where the bytes for the printer file `path` wait: beside the file itself
// (the same file system, so the same room), else in TMPDIR or /tmp.
int waiting_file(const char* path) {
  std::vector<std::string> dirs;
  if (char* real = realpath(path, nullptr)) {
    std::string dir(real);
    std::free(real);
    dirs.push_back(dir.substr(0, dir.rfind('/') == 0 ? 1 : dir.rfind('/')));
  }
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) dirs.emplace_back(tmp);
  dirs.emplace_back("/tmp");
  int error = ENOENT;
  for (const std::string& dir : dirs) {
    const int fd = unnamed_file(dir);
    if (fd >= 0) return fd;
    error = errno;
  }
  errno = error;
  return -1;
}

// Copies the rest of `from` to `to` through a buffer of 64 KiB: 0, or the
// errno of the call that failed.
int copy_by_reads(int from, int to) {
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(from, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buf + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return EIO;
      done += put;
    }
  }
}

// Empties `to` and copies every byte of `from` into it, from the start,
// leaving `to`'s offset after them: 0, or the errno of the call that failed.
// The kernel copies by itself where it can (copy_file_range: no bytes
// brought to the program, a shared extent on file systems that have them);
// where it cannot for these two files, through a buffer.
int copy_into(int from, int to) {
  if (ftruncate(to, 0) != 0 || lseek(to, 0, SEEK_SET) != 0 || lseek(from, 0, SEEK_SET) != 0)
    return errno;
  bool copied_some = false;
  for (;;) {
    const ssize_t put = copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
    if (put > 0) {
      copied_some = true;
      continue;
    }
    if (put == 0) return 0;
    if (errno == EINTR) continue;
    const bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                             errno == EOPNOTSUPP || errno == EBADF;
    if (copied_some || !unsupported) return errno;
    return copy_by_reads(from, to);
  }
}

}  // namespace

// The device is opened as it is. A regular file standing in for the printer
// is never emptied at the open: it may be one of the run's own inputs, which
// the logic finds only when it opens that input. Its bytes wait in an
// unnamed file until close, which empties the printer file and writes them
// there, unless the logic withdrew them; or until the logic, knowing that
// the run reads nothing of the file, has them written in place. Nothing is
// ever created: the readiness check has already found the path, and should
// a device vanish between the check and the open, a plain file must not
// take its place.
int open_printer(void* ctx) {
  context& c = as_context(ctx);
  if (printer_is_standard_output()) {
    // Another descriptor of the same open file, so that the console's
    // handle stays apart; standard output itself is never reopened.
    const int fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) c.last_errno = errno;
    return fd;
  }
  const char* path = printer_path();
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    c.last_errno = errno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const int waiting = waiting_file(path);
    if (waiting < 0) {
      c.last_errno = errno;
      ::close(fd);
      return -1;
    }
    c.printer = {fd, waiting, false};
  }
  return fd;
}

bool withdraw_output(void* ctx, int handle) {
  context& c = as_context(ctx);
  if (handle < 0 || handle != c.printer.file) return false;
  c.printer.withdrawn = true;
  return true;
}

// The bytes written so far take the file's place now, and the rest follow
// them there.
bool write_in_place(void* ctx, int handle) {
  context& c = as_context(ctx);
  if (handle < 0 || handle != c.printer.file || c.printer.withdrawn) return false;
  const int error = copy_into(c.printer.waiting, c.printer.file);
  if (error != 0) {
    c.last_errno = error;
    return false;
  }
  ::close(c.printer.waiting);
  c.printer = {};
  return true;
}

int write_target(const context& c, int handle) {
  return handle >= 0 && handle == c.printer.file ? c.printer.waiting : handle;
}

int close_held_printer(context& c) {
  const held_printer held = c.printer;
  c.printer = {};
  int error = held.withdrawn ? 0 : copy_into(held.waiting, held.file);
  ::close(held.waiting);
  if (::close(held.file) != 0 && errno != EINTR && error == 0) error = errno;
  if (error == 0) return 0;
  c.last_errno = error;
  return -1;
}

}  // namespace qv::host
