// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/system.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "printer_app/access/admin_access.h"
#include "printer_app/options/app_state.h"
#include "printer_app/devices/device_rules.h"
#include "printer_app/system/drivers.h"
#include "printer_app/filters/image_filter.h"
#include "printer_app/options/job_options.h"
#include "printer_app/access/login_page.h"
#include "printer_app/options/media_names.h"
#include "printer_app/filters/raster_file.h"
#include "printer_app/filters/text_filter.h"
#include "printer_app/web/web_labels.h"
#include "printer_app/web/web_pages.h"

namespace qv::printer_app {

namespace {

struct server_option {
  const char* name;
  pappl_soptions_t bit;
  bool on;  // the name sets the bit, else clears it
};
constexpr server_option server_options[] = {
    {"dnssd-host", PAPPL_SOPTIONS_DNSSD_HOST, true},
    {"no-multi-queue", PAPPL_SOPTIONS_MULTI_QUEUE, false},
    {"raw-socket", PAPPL_SOPTIONS_RAW_SOCKET, true},
    {"usb-printer", PAPPL_SOPTIONS_USB_PRINTER, true},
    {"no-web-interface", PAPPL_SOPTIONS_WEB_INTERFACE, false},
    {"web-log", PAPPL_SOPTIONS_WEB_LOG, true},
    {"web-network", PAPPL_SOPTIONS_WEB_NETWORK, true},
    {"web-remote", PAPPL_SOPTIONS_WEB_REMOTE, true},
    {"web-security", PAPPL_SOPTIONS_WEB_SECURITY, true},
    {"no-tls", PAPPL_SOPTIONS_NO_TLS, true},
};

// A comma-separated list of PAPPL's server option names, read as PAPPL's
// own server reads it: from the usual options, in order, unknown names
// skipped.
pappl_soptions_t read_server_options(const char* value) {
  pappl_soptions_t options = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE;
  std::string_view rest = value ? value : "";
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view word = rest.substr(0, comma);
    if (word == "none") options = PAPPL_SOPTIONS_NONE;
    for (const server_option& o : server_options) {
      if (word == o.name) options = o.on ? (options | o.bit) : (options & ~o.bit);
    }
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return options;
}

pappl_loglevel_t read_log_level(const char* value) {
  if (!value) return PAPPL_LOGLEVEL_WARN;
  if (!std::strcmp(value, "fatal")) return PAPPL_LOGLEVEL_FATAL;
  if (!std::strcmp(value, "error")) return PAPPL_LOGLEVEL_ERROR;
  if (!std::strcmp(value, "info")) return PAPPL_LOGLEVEL_INFO;
  if (!std::strcmp(value, "debug")) return PAPPL_LOGLEVEL_DEBUG;
  return PAPPL_LOGLEVEL_WARN;
}

// The spool directory where PAPPL's own server keeps it: in a snap's data
// directory, /var/spool/NAME for root, ~/.config/NAME.d for a user, else
// the temporary directory.
std::string default_spool_directory() {
  if (const char* snap = std::getenv("SNAP_COMMON"))
    return std::string(snap) + "/" + app_name + ".d";
  if (getuid() == 0 && (mkdir("/var/spool", 0755) == 0 || errno == EEXIST))
    return std::string("/var/spool/") + app_name;
  if (const char* home = std::getenv("HOME")) {
    const std::string config = std::string(home) + "/.config";
    if (mkdir(config.c_str(), 0700) == 0 || errno == EEXIST) return config + "/" + app_name + ".d";
  }
  return std::string(papplGetTempDir()) + "/" + app_name + std::to_string(getuid()) + ".d";
}

// Whether the group is one of the machine's (getgrnam_r).
bool admin_group_exists(const char* name) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  while (getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found != nullptr;
}

// A stored default that the option does not support (a state file may
// hold any text: PAPPL 1.3 loads what it finds) goes back to the built-in
// one, with a log line.
struct builtin_default {
  const char* name;
  const char* value;
};
constexpr builtin_default builtin_defaults[] = {{lines_attribute, lines_setting.fallback_text},
                                                {margin_attribute, margin_setting.fallback_text},
                                                {input_attribute, input_setting.fallback}};

void settle_printer_defaults(pappl_printer_t* printer, void*) {
  // A copy that shares nothing with the printer's (copy_alone, message_search.h).
  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  cups_option_t* vendor = nullptr;
  int num_vendor = 0;
  for (const builtin_default& d : builtin_defaults) {
    const std::string defname = std::string(d.name) + "-default";
    char value[1024] = "";
    ippAttributeString(ippFindAttribute(attrs, defname.c_str(), IPP_TAG_ZERO), value, sizeof value);
    char why[256];
    if (check_option_value(d.name, value, why, sizeof why)) continue;
    papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN,
                    "Stored default refused: %s The built-in %s is used.", why, d.value);
    num_vendor = cupsAddOption(d.name, d.value, num_vendor, &vendor);
  }
  ippDelete(attrs);
  if (num_vendor > 0) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    papplPrinterSetDriverDefaults(printer, &data, num_vendor, vendor);
  }
  cupsFreeOptions(num_vendor, vendor);
}

void limit_waiting_jobs(pappl_printer_t* printer, void*) {
  papplPrinterSetMaxActiveJobs(printer, max_waiting_jobs);
}

// Each printer as it is made: its own web pages and its job limit.
void printer_made(pappl_printer_t* printer, void* data) {
  add_printer_pages(printer, data);
  limit_waiting_jobs(printer, data);
}

// PAPPL 1.3's main loop looks for a Shutdown-System request (the shutdown
// sub-command) only when its wait for new clients ends, which an idle
// server makes half a minute long: a timer each second ends the wait.
bool wake_main_loop(pappl_system_t*, void*) { return true; }

// Runs once, as soon as the system runs: the local socket and the state
// file have been set up by then.
bool settle_defaults(pappl_system_t* system, void*) {
  papplSystemIteratePrinters(system, settle_printer_defaults, nullptr);
  // A state file stores each printer's limit, 0 (none) from earlier
  // versions, and it is read after the printer is made.
  papplSystemIteratePrinters(system, limit_waiting_jobs, nullptr);
  // Media names of earlier versions (media_names.h).
  papplSystemIteratePrinters(
      system, [](pappl_printer_t* p, void*) { rename_stored_media(p); }, nullptr);
  return false;
}

}  // namespace

const char* text_type(const unsigned char* header, size_t size, void*) {
  if (size == 0) return nullptr;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = header[i];
    if (c >= 0x20 && c != 0x7F) continue;
    if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\b' || c == 0x1A) continue;
    return nullptr;
  }
  return "text/plain";
}

pappl_system_t* make_system(int num_options, cups_option_t* options, void* data) {
  auto* app = static_cast<app_state*>(data);
  auto option = [&](const char* name) { return cupsGetOption(name, num_options, options); };

  if (!set_file_device_dir(option("file-device-dir"))) {
    std::fprintf(stderr, "%s: 'file-device-dir' is not a directory.\n", app_name);
    return nullptr;
  }

  int port = 0;
  if (const char* value = option("server-port")) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || n < 0 || n > 65535) {
      std::fprintf(stderr, "%s: Bad 'server-port' value.\n", app_name);
      return nullptr;
    }
    port = static_cast<int>(n);
  }
  const char* spool = option("spool-directory");
  const std::string spool_default = spool ? std::string() : default_spool_directory();

  pappl_system_t* system = papplSystemCreate(
      read_server_options(option("server-options")), app_name, port, "_print,_universal",
      spool ? spool : spool_default.c_str(), option("log-file"),
      read_log_level(option("log-level")), option("auth-service"), false);
  if (!system) return nullptr;

  if (const char* group = option("admin-group")) {
    // PAPPL 1.3 takes a group it cannot find (or "none") as no group at
    // all: every user who logs in would be an admin.
    if (!admin_group_exists(group)) {
      std::fprintf(stderr, "%s: The admin group '%s' does not exist.\n", app_name, group);
      papplSystemDelete(system);
      return nullptr;
    }
    papplSystemSetAdminGroup(system, group);
  }

  // No papplSystemSetHostName: as root it renames the machine itself
  // (/etc/hostname and the kernel's name), which a printer application on
  // a desktop or server must never do. The name is the machine's own.
  if (option("server-hostname"))
    std::fprintf(stderr, "%s: 'server-hostname' is not taken: it would rename the machine.\n",
                 app_name);
  const char* listen = option("listen-hostname");
  if (!listen) listen = "localhost";
  if (!option("private-server")) {
    if (!papplSystemAddListeners(system, std::strcmp(listen, "*") ? listen : nullptr)) {
      std::fprintf(stderr, "%s: Unable to listen on '%s'.\n", app_name, listen);
      papplSystemDelete(system);
      return nullptr;
    }
  }

  guard_changes(system, option("auth-service"));
  add_login_page(system);

  for (int i = 0; i < family_count; ++i) {
    const printer_family& family = families[i];
    filter_data* f = &app->filters[i];
    *f = filter_data{&family};
    papplSystemAddMIMEFilter(system, "text/plain", native_format(family), print_text, f);
    papplSystemAddMIMEFilter(system, "application/octet-stream", native_format(family), print_raw,
                             f);
    // The native format through a filter too, which carries the filter's
    // data (PAPPL's print-file callback carries none).
    papplSystemAddMIMEFilter(system, native_format(family), native_format(family), print_raw, f);
    // Photos and pictures on a grid of square dots, which PAPPL's own
    // image filters would lay out on the family's grid (image_filter.h).
    papplSystemAddMIMEFilter(system, "image/jpeg", native_format(family), print_jpeg, f);
    papplSystemAddMIMEFilter(system, "image/png", native_format(family), print_png, f);
    // Page images from the spool (raster_file.h), never streamed by PAPPL.
    papplSystemAddMIMEFilter(system, "image/pwg-raster", native_format(family), print_raster, f);
    papplSystemAddMIMEFilter(system, "image/urf", native_format(family), print_raster, f);
  }
  papplSystemSetMIMECallback(system, text_type, nullptr);
  papplSystemAddTimerCallback(system, 0, 0, settle_defaults, nullptr);
  papplSystemAddTimerCallback(system, 0, 1, wake_main_loop, nullptr);
  // The drivers as the main loop would set them, with the printers' own
  // web pages and job limit set as each printer is made.
  papplSystemSetPrinterDrivers(system, family_count, drivers, autoadd_callback, printer_made,
                               driver_callback, nullptr);
  add_web_labels(system);
  return system;
}

bool holds_most_jobs(pappl_printer_t* printer) {
  const int most = papplPrinterGetMaxActiveJobs(printer);
  return most > 0 && papplPrinterGetNumberOfActiveJobs(printer) >= most;
}

}  // namespace qv::printer_app
