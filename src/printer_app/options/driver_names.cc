// SPDX-License-Identifier: Apache-2.0
#include "printer_app/options/driver_names.h"

#include <cstring>

namespace qv::printer_app {

const char* native_format(const printer_family& family) { return family.native_format; }

const printer_family* family_of_driver(const char* driver_name) {
  if (!driver_name || std::strncmp(driver_name, "quivan_", 7) != 0) return nullptr;
  // The seven characters compared above are skipped, so "quivan_epson" is looked up as "epson"; a
  // bare "quivan_" passes an empty name.
  return family_by_name(driver_name + 7);
}

}  // namespace qv::printer_app
