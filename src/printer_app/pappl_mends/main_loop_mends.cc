// SPDX-License-Identifier: Apache-2.0
// The mends of PAPPL 1.3's `options` and `status` sub-commands
// (sub_command_listings.h).
#include <cups/cups.h>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/system/sub_command_listings.h"

extern "C" {

int _papplMainloopShowOptions(const char* base_name, int num_options, cups_option_t* options) {
  static const auto real = qv::printer_app::next_definition<qv::printer_app::listing_function>(
      "_papplMainloopShowOptions");
  return qv::printer_app::show_options(base_name, num_options, options, real);
}

int _papplMainloopShowStatus(const char* base_name, int num_options, cups_option_t* options) {
  return qv::printer_app::show_status(base_name, num_options, options);
}

}  // extern "C"
