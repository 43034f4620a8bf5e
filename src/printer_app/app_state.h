// SPDX-License-Identifier: Apache-2.0
// What the printer application keeps for its one system, from the start
// of the main loop to its end: owned by main() and handed to PAPPL as the
// main loop's data, and from there to the filters as theirs.
#pragma once

#include <sys/types.h>

#include "printer/family.h"
#include "printer_app/job_runs.h"

namespace qv::papp {

struct app_state;

// What a filter is handed: its printer family and the jobs run.
struct filter_data {
  const printer_family* family;
  job_runs* runs;
};

struct app_state {
  job_runs runs;
  gid_t admin_gid = static_cast<gid_t>(-1);  // the admin group's, or -1
  filter_data filters[family_count];         // one per family, in `families` order
};

}  // namespace qv::papp
