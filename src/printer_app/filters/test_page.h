// SPDX-License-Identifier: Apache-2.0
// The drivers' test page callback: the web interface's "Print Test Page"
// prints the family's alignment page (alignment_page.h).
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

namespace qv::printer_app {

// Writes the printer's alignment page to a new file in PAPPL's temporary
// directory, which PAPPL removes once the job is done, and returns its name
// (in `buffer`), or nullptr when it cannot be written. The file is in the
// printer's language, so the job passes to the device as it is.
const char* test_page_file(pappl_printer_t* printer, char* buffer, size_t size);

// The sheets the alignment page prints on (one copy).
inline constexpr int test_page_sheets = 1;

// True when `filename` names a file that test_page_file made: the job that
// prints it passes the page to the device as it is, and counts its sheets
// (a stream in the printer's language tells its pages to no one else).
bool is_test_page_file(const char* filename);

}  // namespace qv::printer_app
