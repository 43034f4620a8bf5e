// SPDX-License-Identifier: Apache-2.0
// What a function writes on standard output, taken instead of shown: the
// main loop's listings are read and amended before the user sees them.
#pragma once

#include <functional>
#include <string>

namespace qv::printer_app {

// Runs `body` with standard output (the stream and descriptor 1) going into
// a file in memory, and gives back what it wrote; `status` gets body's
// result. When no such file can be made, `body` writes to standard output
// as it is and the text is empty.
std::string stdout_of(const std::function<int()>& body, int* status);

}  // namespace qv::printer_app
