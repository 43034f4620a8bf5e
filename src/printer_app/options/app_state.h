// SPDX-License-Identifier: Apache-2.0
// What the printer application keeps for its one system, from the start
// of the main loop to its end: owned by main() and handed to PAPPL as the
// main loop's data, and from there to the filters as theirs.
#pragma once

#include "printer/family.h"

namespace qv::printer_app {

struct app_state;

// What a filter is handed: its printer family.
struct filter_data {
  const printer_family* family;
};

struct app_state {
  filter_data filters[family_count];  // one per family, in `families` order
};

}  // namespace qv::printer_app
