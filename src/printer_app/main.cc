// SPDX-License-Identifier: Apache-2.0
// quivan-printer-app: the formatter's printers as driverless IPP printers.
// PAPPL's main loop gives the sub-commands (server, add, delete, devices,
// drivers, submit, jobs, status, options, shutdown, ...) and the web
// interface.
#include <pappl/pappl.h>

#include "printer_app/drivers.h"
#include "printer_app/parallel_device.h"
#include "printer_app/system.h"

int main(int argc, char* argv[]) {
  qv::papp::add_parallel_scheme();
  // The web interface needs a footer: PAPPL 1.3 looks up a missing one as
  // a string and fails every page.
  return papplMainloop(argc, argv, QV_APP_VERSION, "QUIVAN " QV_APP_VERSION, qv::family_count,
                       qv::papp::drivers, qv::papp::autoadd_callback, qv::papp::driver_callback,
                       nullptr, nullptr, qv::papp::make_system, nullptr, nullptr);
}
