// SPDX-License-Identifier: Apache-2.0
// The printer profile of a run: the family chosen and the page strings its
// set-up fixes for where the body and footer stand on every sheet.
//
// Control sequences are written raw: a parameter byte is never turned into
// CR LF. The page strings are NUL-terminated and never hold a NUL or LF
// except as the one parameter byte of ESC 3, which is always 1 to 255.
#pragma once

#include <cstdint>

#include "platform/text_stream.h"
#include "printer/family.h"

namespace qv {

struct printer_profile {
  const printer_family* family;  // the printer family, from start-up on
  int16_t lines_per_page;        // body lines per page, >= 8 after set-up
  char page_start[30];
  char fresh_page_start[30];  // page_start on a fresh sheet
  char body_start[30];
  char page_end[30];
};

// The profile before start-up: Epson, no lines, empty page strings.
void reset_printer_profile(printer_profile* p);

// Makes `f` the family and writes the family's name line to `console`.
void select_printer(printer_profile* p, out_stream* console, const printer_family& f);

// Takes `lines_per_page`, writes the family's set-up sequence to
// `destination` and fills the page strings. Returns 0, or 255 when fewer
// than 8 lines are asked for (its message on `console`, nothing written).
int setup_printer(printer_profile* p, out_stream* console, out_stream* destination,
                  int16_t lines_per_page);

// Writes a page string as it stands: its bytes up to the NUL, raw.
void write_page_string(out_stream* destination, const char* page_string);

}  // namespace qv
