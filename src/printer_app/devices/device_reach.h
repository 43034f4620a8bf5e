// SPDX-License-Identifier: Apache-2.0
// A printer whose device cannot be reached. PAPPL 1.3 then stops the
// printer while its job tries to open the device again every 5 seconds,
// and goes on by itself once the device answers; meanwhile it told
// clients "paused" and "Stopped.", which reads as stopped by someone. The
// printer's attributes tell instead that it is connecting to its device,
// which does not answer.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// How long after a failed open of a device its printers count as
// connecting to it: past PAPPL's retry every 5 seconds.
inline constexpr int device_retry_window = 12;

// Notes an open of the device `uri`, made or failed (papplDeviceOpen's
// wrapper, mends.h). Safe from any thread.
void note_device_reach(const char* uri, bool opened);

// In an answer's printer attributes for `printer`: while its device's last
// open failed less than device_retry_window seconds ago and PAPPL reports
// the printer stopped, printer-state is processing (a job waits for the
// device), printer-state-reasons has connecting-to-device and
// offline-report in place of paused, and printer-state-message says that
// the device does not answer. Changes nothing otherwise.
void show_device_reach(pappl_printer_t* printer, ipp_t* response);

}  // namespace qv::printer_app
