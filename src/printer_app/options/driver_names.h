// SPDX-License-Identifier: Apache-2.0
// The drivers' names and formats: one driver per printer family, named
// "quivan_" and the family's name (drivers.h makes them).
#pragma once

#include "printer/family.h"

namespace qv::printer_app {

// The native format of each family. PCL has its registered type; neither
// ESC/P nor the Proprinter command set has one, so both have a type of the
// application's own vendor tree.
const char* native_format(const printer_family& family);

// The family a driver name ("quivan_epson") stands for, or nullptr.
const printer_family* family_of_driver(const char* driver_name);

}  // namespace qv::printer_app
