// Page layout: the header block, the margin, the footer and where pages
// break. Everything goes to rs->destination.
//
// A page is page_start, (ESC G for the dot-matrix families), three header
// lines, (ESC H and a line end), body_start, the margin, the body lines each
// behind the margin, page_end and the footer with the page number. A page
// breaks after the LF that fills lines_per_page, and at a FF in the text
// unless it stands first on a page before any body line.
#pragma once

#include "driver/run_state.h"

namespace qv {

// Reads QV_OFFSET into left_offset (0 when unset).
void read_offset_setting(run_state* rs);

// Starts a page: raises page_number, writes the header block, clears
// line_count and writes the first body line's margin.
void page_header(run_state* rs);
// Ends the text of a page: page_end and the footer line, no line end.
void page_footer(run_state* rs);
// Writes left_offset spaces, or nothing when it is 0 or less.
void emit_margin(run_state* rs);
// Writes one tab-expanded line (NUL-terminated) behind the margin, breaking
// pages where they fall.
void layout_line(run_state* rs, const char* line);
// The same for a line of `length` bytes, none of them NUL, with a NUL after.
void layout_line(run_state* rs, const char* line, size_t length);

}  // namespace qv
