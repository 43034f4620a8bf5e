// SPDX-License-Identifier: Apache-2.0
#include "run/run_state.h"

namespace qv {

void reset_run_state(run_state* rs) {
  rs->svc = nullptr;
  rs->destination.handle = -1;
  rs->destination.used = 0;
  rs->destination.failed = false;
  rs->console.handle = -1;
  rs->console.used = 0;
  rs->console.failed = false;
  rs->control_file.handle = -1;
  rs->outcome = {};
  reset_page_layout(&rs->layout, &rs->destination);
  reset_printed_file(&rs->file, &rs->console, &rs->layout);
  rs->spool = {};
}

}  // namespace qv
