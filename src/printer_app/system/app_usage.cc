// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/app_usage.h"

#include <cstdio>

#include "printer_app/options/job_options.h"
#include "printer_app/system/server_place.h"

namespace qv::printer_app {

// Prints the whole command-line help as one fixed text in a single formatted write, filling in the
// names and limits of the job options and the state directory from shared constants. The same
// option constants build the vendor attributes in drivers.cc, so a changed limit or default shows
// up both here and in what a printer advertises. The sub-commands, the other options and the
// server options are plain text and have to be edited by hand when the command line changes. The
// callback's data pointer is ignored, and no state is read or kept.
void show_usage(void*) {
  // The nine arguments after the text must match its conversions in order and type: four for the
  // lines option (name, lowest, highest, default), three for the margin option (name, highest,
  // default), one for the input option's name and one for the state directory. Adding or moving a
  // help line that holds a conversion means moving its argument too, since a mismatch is undefined
  // behaviour. A literal percent sign would have to be doubled. The margin's lower limit 0 and the
  // words utf-8 and bytes are typed into the text, so they do not follow a change to the
  // constants.
  std::printf(
      "Usage: quivan-printer-app SUB-COMMAND [OPTIONS] [FILENAME]\n"
      "       quivan-printer-app [OPTIONS] [FILENAME]\n"
      "       quivan-printer-app [OPTIONS] -\n"
      "\n"
      "Sub-commands:\n"
      "  add PRINTER      Add a printer.\n"
      "  autoadd          Automatically add supported printers.\n"
      "  cancel           Cancel one or more jobs.\n"
      "  default          Set the default printer.\n"
      "  delete           Delete a printer.\n"
      "  devices          List devices.\n"
      "  drivers          List drivers.\n"
      "  jobs             List jobs.\n"
      "  modify           Modify a printer.\n"
      "  options          List printer options.\n"
      "  pause            Pause printing for a printer.\n"
      "  printers         List printers.\n"
      "  resume           Resume printing for a printer.\n"
      "  server           Run a server.\n"
      "  shutdown         Shutdown a running server.\n"
      "  status           Show server/printer/job status.\n"
      "  submit           Submit a file for printing.\n"
      "\n"
      "Options:\n"
      "  -a               Cancel all jobs (cancel).\n"
      "  -d PRINTER       Specify printer.\n"
      "  -j JOB-ID        Specify job ID (cancel).\n"
      "  -m DRIVER-NAME   Specify driver (add/modify).\n"
      "  -n COPIES        Specify number of copies (submit).\n"
      "  -o NAME=VALUE    Specify option (add,modify,server,submit).\n"
      "  -u URI           Specify ipp: or ipps: printer/server.\n"
      "  -v DEVICE-URI    Specify device (add/modify):\n"
      "                   parallel:///dev/lp0 (a parallel port or /dev/usb/lpN),\n"
      "                   usb://..., socket://HOST:9100, file:///PATH (inside\n"
      "                   file-device-dir)\n"
      "\n"
      "Job options (submit; printer defaults with add/modify):\n"
      "  -o %s=%d to %d (default %d)\n"
      "  -o %s=0 to %d (default %d)\n"
      "  -o %s=utf-8|bytes (default utf-8)\n"
      "\n"
      "Server options (server -o NAME=VALUE):\n"
      "  listen-hostname=HOST    listen on HOST (default localhost; * for every\n"
      "                          address of the machine)\n"
      "  server-port=PORT        listen on TCP port PORT\n"
      "  auth-service=SERVICE    PAM service that checks remote users' passwords\n"
      "                          (without it, changes over TCP are refused)\n"
      "  admin-group=GROUP       the group whose members may change printers\n"
      "  file-device-dir=DIR     the one folder file: devices may be in\n"
      "  device-discovery=local  list only the machine's own devices (no DNS-SD,\n"
      "                          no SNMP broadcast); also for the devices sub-command\n"
      "  spool-directory=DIR     where jobs are kept\n"
      "  log-file=FILE           the log (- for standard error, syslog)\n"
      "  log-level=LEVEL         fatal, error, warn, info or debug\n"
      "  server-options=LIST     PAPPL's: dnssd-host, no-multi-queue, raw-socket,\n"
      "                          usb-printer, no-web-interface, web-log,\n"
      "                          web-network, web-remote, web-security, no-tls\n"
      "\n"
      "A root server keeps its printers, jobs and socket in %s.\n"
      "The manual page is quivan-printer-app(1): man quivan-printer-app.\n",
      lines_attribute, lines_lowest, lines_highest, lines_default, margin_attribute, margin_highest,
      margin_default, input_attribute, service_state_dir);
}

}  // namespace qv::printer_app
