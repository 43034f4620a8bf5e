// SPDX-License-Identifier: Apache-2.0
// The alignment page that the web interface's "Print Test Page" prints: one
// sheet in the family's own language that shows where the formatter's pages
// stand, so that a user sees whether the form is aligned before printing.
//
// In text mode, with the family's set-up and page strings (the same that
// place every page): a corner line at the header's place with a "+" in the
// first column and in the ruler's last, the ruler of the pages' header, the
// column numbers (tens above units), a few lines at the body's top, and a
// corner line on the footer line. The page ends with a form feed.
#pragma once

#include <string>

#include "printer/family.h"

namespace qv::printer_app {

// The page for `family`; `printer_name` is shown in its first line, as
// printable ASCII only and at most 40 characters.
std::string alignment_page(const printer_family& family, const char* printer_name);

}  // namespace qv::printer_app
