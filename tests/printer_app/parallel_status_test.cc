// SPDX-License-Identifier: Apache-2.0
// The parallel port's status as printer state reasons: every state the
// readiness check knows, the paper-out bit of a byte outside them, and the
// kernel lp driver's status register through the BIOS form.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/printer_port.h"
#include "printer_app/devices/parallel_device.h"

namespace {

struct status_row {
  const char* name;
  uint8_t bios;
  pappl_preason_t reasons;
};

TEST(ParallelStatus, BiosBytesMapToStateReasons) {
  const status_row rows[] = {
      {"ready", 0x90, PAPPL_PREASON_NONE},
      {"not busy and acknowledge, waited out", 0xC0, PAPPL_PREASON_NONE},
      {"I/O error: off-line", 0x08, PAPPL_PREASON_OFFLINE},
      {"selected with I/O error: off-line", 0x18, PAPPL_PREASON_OFFLINE},
      {"not busy, acknowledge, I/O error: switched off", 0xC8, PAPPL_PREASON_OFFLINE},
      {"not busy, I/O error: switched off", 0x88, PAPPL_PREASON_OFFLINE},
      {"no printer", 0x05, PAPPL_PREASON_OFFLINE},
      {"byte 1 counts as ready", 0x01, PAPPL_PREASON_NONE},
      {"byte 2 counts as off-line", 0x02, PAPPL_PREASON_OFFLINE},
      {"paper out while selected", 0xB0, PAPPL_PREASON_MEDIA_EMPTY},
      {"paper out with I/O error", 0x28, PAPPL_PREASON_MEDIA_EMPTY},
      {"paper out, busy, acknowledge", 0x60, PAPPL_PREASON_MEDIA_EMPTY},
      {"nothing set: undetermined", 0x00, PAPPL_PREASON_OTHER},
      {"not busy, acknowledge, selected: undetermined", 0xD0, PAPPL_PREASON_OTHER},
      {"time-out", 0x01 | 0x10 | 0x80 | 0x40, PAPPL_PREASON_OTHER},
  };
  for (const status_row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(qv::printer_app::parallel_reasons(row.bios), row.reasons);
    EXPECT_EQ(row.reasons & ~qv::printer_app::parallel_managed_reasons(), 0u);
  }
}

// What the lp driver hands back, as the status callback reads it.
TEST(ParallelStatus, KernelStatusRegisterReachesTheReasons) {
  struct probe_row {
    const char* name;
    qv::printer_probe probe;
    pappl_preason_t reasons;
  };
  const unsigned lp_major = 6;
  const probe_row rows[] = {
      // The port's status register: not busy, acknowledge and error lines
      // high (no acknowledge, no error), selected.
      {"lp ready", {0, true, lp_major, 0xD8}, PAPPL_PREASON_NONE},
      {"lp paper out", {0, true, lp_major, 0xF8}, PAPPL_PREASON_MEDIA_EMPTY},
      {"lp busy with the error line low", {0, true, lp_major, 0x40}, PAPPL_PREASON_OFFLINE},
      {"usb printer out of paper",
       {0, true, qv::usb_printer_major, 0x20 | 0x10 | 0x08},
       PAPPL_PREASON_MEDIA_EMPTY},
      {"port missing", {ENODEV, false, 0, 0}, PAPPL_PREASON_OFFLINE},
      {"port held by another", {EBUSY, false, 0, 0}, PAPPL_PREASON_OTHER},
  };
  for (const probe_row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(qv::printer_app::parallel_reasons(qv::bios_status(row.probe)), row.reasons);
  }
}

}  // namespace
