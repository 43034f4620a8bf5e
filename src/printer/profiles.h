// SPDX-License-Identifier: Apache-2.0
// Choosing the printer family for the run and the set-up that fixes where
// the body and footer stand on every sheet.
//
// Control sequences are written raw: a parameter byte is never turned into
// CR LF. The page strings are NUL-terminated and never hold a NUL or LF
// except as the one parameter byte of ESC 3, which is always 1 to 255.
#pragma once

#include "driver/run_state.h"

namespace qv {

// Makes `f` the run's family: sets family, cuts the ruler to the family's
// length and writes the family's name line to the console.
void select_printer(run_state* rs, const printer_family& f);

// Takes `lines_per_page`, writes the family's set-up sequence to
// `destination` and fills the page strings. Returns 0, or 255 when fewer
// than 8 lines are asked for (its message on the console, nothing written).
// The first page starts on a fresh sheet when `first_sheet_fresh` or the
// family's fresh sheets skip their form feed.
int setup_printer(run_state* rs, out_stream* destination, int16_t lines_per_page,
                  bool first_sheet_fresh);

// Writes a page string as it stands: its bytes up to the NUL, raw.
void write_page_string(out_stream* destination, const char* page_string);

}  // namespace qv
