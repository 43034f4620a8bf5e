// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/printer_icons.h"

#include "printer_app/printer_icons.inc"

namespace qv::printer_app {

// Points the driver data's three icon slots at the built-in images, smallest first, without
// copying; sizeof gives the byte counts because these are arrays, not pointers.
void set_printer_icons(pappl_pr_driver_data_t* data) {
  data->icons[0].data = printer_icon_48;
  data->icons[0].datalen = sizeof printer_icon_48;
  data->icons[1].data = printer_icon_128;
  data->icons[1].datalen = sizeof printer_icon_128;
  data->icons[2].data = printer_icon_512;
  data->icons[2].datalen = sizeof printer_icon_512;
}

}  // namespace qv::printer_app
