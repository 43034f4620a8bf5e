// SPDX-License-Identifier: Apache-2.0
// The check that a function the program defines in place of a library's
// (mends.h lists them) is the one in force.
#pragma once

#include <cstddef>

namespace qv::printer_app {

// True when each of `names` is in force: the name, as the libraries look
// it up, is this program's own definition (the program exports it), and
// the library's own definition, which the wrapper calls, is there after
// it. Otherwise false, and `why` names the first that is not and says how.
bool wrappers_in_force(const char* const* names, size_t count, char* why, size_t why_size);

}  // namespace qv::printer_app
