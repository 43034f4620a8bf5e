// SPDX-License-Identifier: Apache-2.0
// The mends of PAPPL 1.3's state file, rewritten in place and read back as
// its values' lines made it (whole_state.h holds how it is saved).
#include <cups/cups.h>
#include <pappl/pappl.h>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/state/whole_state.h"

using qv::printer_app::next_definition;

extern "C" {

bool papplSystemSaveState(pappl_system_t* system, const char* filename) {
  static const auto real = next_definition<qv::printer_app::save_function>("papplSystemSaveState");
  return qv::printer_app::save_state_whole(system, filename, real);
}

bool papplSystemLoadState(pappl_system_t* system, const char* filename) {
  static const auto real = next_definition<qv::printer_app::save_function>("papplSystemLoadState");
  return qv::printer_app::load_state_whole(system, filename, real);
}

cups_file_t* cupsFileOpen(const char* filename, const char* mode) {
  static const auto real = next_definition<qv::printer_app::open_function>("cupsFileOpen");
  return qv::printer_app::open_state_file(filename, mode, real);
}

ssize_t cupsFilePutConf(cups_file_t* fp, const char* directive, const char* value) {
  static const auto real = next_definition<qv::printer_app::put_conf_function>("cupsFilePutConf");
  return qv::printer_app::put_state_directive(fp, directive, value, real);
}

ssize_t cupsFileWrite(cups_file_t* fp, const char* buf, size_t bytes) {
  static const auto real = next_definition<qv::printer_app::write_function>("cupsFileWrite");
  return qv::printer_app::write_state_bytes(fp, buf, bytes, real);
}

}  // extern "C"
