// SPDX-License-Identifier: Apache-2.0
#include "printer_app/pappl_mends/hand_offs.h"

namespace qv::printer_app {

// Makes a thread's record on its first call and keeps it until the thread ends.
hand_offs& this_threads_hand_offs() {
  thread_local hand_offs record;
  return record;
}

}  // namespace qv::printer_app
