// SPDX-License-Identifier: Apache-2.0
// The streams the built formatter writes, for the preview's tests to read
// back.
#pragma once

#include <string>
#include <vector>

#include "support.h"

namespace qv::preview::testing {

// The spool file the built formatter writes in `dir` for `files` there,
// with `settings` (QV_PRINTER, QV_LINES and the like, NAME=value each), its
// clock fixed, in spool mode with a queue program that does nothing; the
// failure of the test (and "") when it ends with another code than 0 or
// writes none.
std::string spooled_stream(const scratch_dir& dir, const std::vector<std::string>& files,
                           const std::vector<std::string>& settings);

}  // namespace qv::preview::testing
