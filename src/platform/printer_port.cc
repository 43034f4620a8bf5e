// SPDX-License-Identifier: Apache-2.0
#include "platform/printer_port.h"

#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace qv {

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

printer_probe probe_port(int fd) {
  printer_probe probe;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    probe.error = errno;
    return probe;
  }
  probe.char_device = S_ISCHR(st.st_mode);
  probe.major = major(st.st_rdev);
  int status = 0;
  if (probe.char_device && ioctl(fd, LPGETSTATUS, &status) != 0) {
    probe.error = errno;
  } else {
    probe.status = status;
  }
  return probe;
}

}  // namespace qv
