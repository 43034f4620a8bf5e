// SPDX-License-Identifier: Apache-2.0
// The printer device PRN: the path in QV_PRN, its status from the kernel's
// printer driver, and its opening for output.
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host_internal.h"

namespace qv::host {

namespace {

constexpr uint8_t no_printer = 5;
constexpr uint8_t ready = 0x90;
// A status that could not be read for another reason (EACCES, EIO, EBUSY):
// neither "off" nor "off-line" is known, so the byte says nothing and the
// check shows the undetermined state and waits. The wait reads the status
// again and again, so a passing failure (the port held by another job, a USB
// printer coming back) ends it by itself, and a key ends it otherwise.
constexpr uint8_t unreadable = 0x00;

// The USB printer class's port-status byte.
constexpr int usb_paper_empty = 0x20;
constexpr int usb_selected = 0x10;
constexpr int usb_not_error = 0x08;

}  // namespace

// The lp driver hands back the port's status register, which differs from
// the BIOS form only in the two inverted bits (acknowledge, I/O error) and
// the unused low bits. The usblp driver (major 180) hands back the class's
// port-status byte, from which the BIOS form is built.
uint8_t bios_status(const printer_probe& probe) {
  switch (probe.error) {
    case 0:
      break;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      return no_printer;
    case ENOTTY:
    case EINVAL:
      return ready;  // a device that is no printer takes any output
    default:
      return unreadable;
  }
  if (!probe.char_device) return ready;  // a file or a FIFO takes any output
  if (probe.major == usb_printer_major) {
    uint8_t bios = 0x80;
    if (probe.status & usb_selected) bios |= 0x10;
    if (probe.status & usb_paper_empty) bios |= 0x20;
    if (!(probe.status & usb_not_error)) bios |= 0x08;
    return bios;
  }
  return static_cast<uint8_t>((probe.status & 0xF8) ^ 0x48);
}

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
  probe.major = major(st.st_rdev);
  const int fd = ::open(printer_path(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    probe.error = errno;
    return bios_status(probe);
  }
  int status = 0;
  if (ioctl(fd, LPGETSTATUS, &status) != 0) {
    probe.error = errno;
  } else {
    probe.status = status;
  }
  ::close(fd);
  return bios_status(probe);
}

// The device is opened as it is. A regular file standing in for the printer
// is emptied first, as a spool file is. Nothing is ever created: the
// readiness check has already found the path, and should a device vanish
// between the check and the open, a plain file must not take its place.
int open_printer(void* ctx) {
  if (printer_is_standard_output()) {
    // Another descriptor of the same open file, so that the console's
    // handle stays apart; standard output itself is never reopened.
    const int fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) as_context(ctx).last_errno = errno;
    return fd;
  }
  const char* path = printer_path();
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  struct stat st;
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) flags |= O_TRUNC;
  int fd;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    as_context(ctx).last_errno = errno;
    return -1;
  }
  return fd;
}

}  // namespace qv::host
