// Page layout: the header block, the margin, the footer and where pages
// break. Everything goes to rs->destination.
//
// A page is page_start (fresh_page_start on a fresh sheet), (ESC G for the
// families that double-strike the header), three header lines, (ESC H and a
// line end), body_start, the margin, the body lines each
// behind the margin, page_end and the footer with the page number. A page
// breaks after the LF that fills lines_per_page, and at a FF in the text
// unless it stands first on a page before any body line.
#pragma once

#include "driver/run_state.h"

namespace qv {

// Writes the page's first bytes: fresh_page_start when the page starts on
// a fresh sheet, page_start otherwise. The sheet is no longer fresh then.
void write_page_start(run_state* rs);

// Starts a page: raises page_number, writes the header block (the file's
// name as shown_name holds it), clears line_count and writes the first body
// line's margin.
void page_header(run_state* rs);
// The header block of a file's pages, page_header's bytes but the page
// start and the margin, which are the same on every page of the file.
struct kept_header {
  size_t length = 0;  // 0: not kept
  char bytes[1024];
};
// Starts the first page of a file as page_header does and keeps its header
// block in `kept`.
void first_page_header(run_state* rs, kept_header* kept);
// Ends the text of a page: page_end and the footer line, no line end.
void page_footer(run_state* rs);
// Writes left_offset spaces, or nothing when it is 0 or less.
void emit_margin(run_state* rs);
// Writes one tab-expanded line (NUL-terminated) behind the margin, breaking
// pages where they fall.
void layout_line(run_state* rs, const char* line);
// The same for a line of `length` bytes, none of them NUL, with a NUL after.
void layout_line(run_state* rs, const char* line, size_t length);

// What laying out a line of file text took from the file.
struct line_taken {
  size_t consumed;  // bytes the line spans: up to and including its LF
  size_t counted;   // bytes before its first NUL
};
// Lays out the line of file text at `text`: its bytes up to and including
// the first LF among the first `window` bytes, or all of them when there
// is none. The destination receives what layout_line writes for that line
// once expand_tabs has expanded it with a tab_width of 8, TABs, the
// expansion limit and a NUL's end of the text included, in one pass over
// the bytes. Its page breaks write `kept`, the file's header block. `text`
// must be readable for 64 bytes past the window, as an in_stream's buffer
// is; the bytes there are not taken.
line_taken layout_file_line(run_state* rs, const kept_header* kept, const char* text,
                            size_t window);

}  // namespace qv
