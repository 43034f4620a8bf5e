// SPDX-License-Identifier: Apache-2.0
// quivan-printer-app: the formatter's printers as driverless IPP printers.
// PAPPL's main loop gives the sub-commands (server, add, delete, devices,
// drivers, submit, jobs, status, options, shutdown, ...) and the web
// interface.
#include <fcntl.h>
#include <pappl/pappl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printer_app/options/app_state.h"
#include "printer_app/system/app_usage.h"
#include "printer_app/options/command_line.h"
#include "printer_app/devices/device_rules.h"
#include "printer_app/system/drivers.h"
#include "printer_app/pappl_mends/mends.h"
#include "printer_app/devices/parallel_device.h"
#include "printer_app/system/server_place.h"
#include "printer_app/system/system.h"

int main(int argc, char* argv[]) {
  char why[256];
  if (!qv::printer_app::pappl_mends_in_force(why, sizeof why)) {
    std::fprintf(stderr, "%s: its mends of PAPPL 1.3 are not in force: %s.\n",
                 qv::printer_app::app_name, why);
    return 1;
  }
  // A client that goes away mid-answer must not end the server.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args(argv, argv + argc);
  qv::printer_app::mend_command_line(&args);
  if (!qv::printer_app::command_line_values_supported(args, why, sizeof why)) {
    std::fprintf(stderr, "%s: %s\n", qv::printer_app::app_name, why);
    return 1;
  }
  // Read before anything lists devices: the devices sub-command lists
  // them in this process, the server on its Add Printer page.
  const auto discovery = qv::printer_app::command_line_option(args, "device-discovery");
  if (!qv::printer_app::set_device_discovery(discovery ? discovery->c_str() : nullptr)) {
    std::fprintf(stderr, "%s: Bad 'device-discovery' value.\n", qv::printer_app::app_name);
    return 1;
  }
  if (qv::printer_app::sub_command(args) == "server") {
    // Root's server keeps its printers, jobs and socket where the system
    // service keeps them, however it was started (PAPPL's main loop puts
    // them in SNAP_COMMON when that is set, as the service's unit sets it).
    if (getuid() == 0 && !std::getenv("SNAP_COMMON")) {
      if (mkdir(qv::printer_app::service_state_dir, 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "%s: Unable to make %s: %s\n", qv::printer_app::app_name,
                     qv::printer_app::service_state_dir, std::strerror(errno));
        return 1;
      }
      setenv("SNAP_COMMON", qv::printer_app::service_state_dir, 1);
    }
    const std::string socket = qv::printer_app::own_server_socket();
    if (qv::printer_app::server_answers_at(socket)) {
      std::fprintf(stderr, "%s: A server is running already (%s).\n", qv::printer_app::app_name,
                   socket.c_str());
      return 1;
    }
  }
  if (qv::printer_app::started_by_sub_command(args)) {
    // The server a sub-command starts for itself must not keep the
    // sub-command's output open (a pipe's reader would wait for it).
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      ::close(null);
    }
  }
  std::vector<char*> new_argv;
  for (std::string& a : args) new_argv.push_back(a.data());
  new_argv.push_back(nullptr);

  qv::printer_app::app_state app;
  qv::printer_app::add_parallel_scheme();
  // The web interface needs a footer: PAPPL 1.3 looks up a missing one as
  // a string and fails every page.
  return papplMainloop(static_cast<int>(args.size()), new_argv.data(), QV_APP_VERSION,
                       "QUIVAN " QV_APP_VERSION, qv::family_count, qv::printer_app::drivers,
                       qv::printer_app::autoadd_callback, qv::printer_app::driver_callback, nullptr,
                       nullptr, qv::printer_app::make_system, qv::printer_app::show_usage, &app);
}
