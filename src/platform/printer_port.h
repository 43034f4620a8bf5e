// SPDX-License-Identifier: Apache-2.0
// The status of a printer port, read from the kernel's printer drivers and
// given in the BIOS form the readiness check reads (services.h,
// printer_status): bit 7 not busy, 6 acknowledge, 5 out of paper, 4
// selected, 3 I/O error; 5 means no printer. The formatter's host and the
// printer application's parallel device both read a port through it.
#pragma once

#include <cstdint>

namespace qv {

// The outcome of one attempt to read the printer's status.
struct printer_probe {
  int error = 0;             // 0 when the status was read, else the errno of the
                             // stat, open or ioctl that failed
  bool char_device = false;  // the path names a character device
  unsigned major = 0;        // its major device number
  int status = 0;            // the driver's status value when read
};
inline constexpr unsigned usb_printer_major = 180;

// The status byte in BIOS form for one probe: a missing device is no
// printer, a device that is no printer (or a file, a FIFO) is ready, and a
// status that could not be read for another reason is 0, undetermined.
uint8_t bios_status(const printer_probe& probe);

// Probes the open descriptor `fd`: what it is, and the status its driver
// gives when it is a character device.
printer_probe probe_port(int fd);

}  // namespace qv
