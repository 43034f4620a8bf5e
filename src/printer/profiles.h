// The three printer families: choosing one, and the set-up that fixes where
// the body and footer stand on every sheet.
//
// Control sequences are written raw: a parameter byte is never turned into
// CR LF. The page strings are NUL-terminated and never hold a NUL or LF
// except as the one parameter byte of ESC 3, which is always 1 to 255.
#pragma once

#include "driver/run_state.h"

namespace qv {

// Chooses the family from QV_PRINTER (Epson when unset), sets printer_type,
// line_width and the printed length of the ruler, and writes the family's
// name line to the console.
void select_printer(run_state* rs);

// Reads QV_LINES into lines_per_page, writes the family's set-up sequence to
// `destination` and fills the three page strings. Returns 0, or the exit
// code with which the run must end (its message already on the console).
int setup_printer(run_state* rs, out_stream* destination, int printer_type,
                  char* page_start, char* body_start, char* page_end);

// The ESC 3 parameter for `lines_per_page` (>= 8): 2106 / lines, held within
// the one usable byte 1..255.
uint8_t dot_matrix_spacing(int lines_per_page);

// Writes a page string as it stands: its bytes up to the NUL, raw.
void write_page_string(out_stream* destination, const char* page_string);

}  // namespace qv
