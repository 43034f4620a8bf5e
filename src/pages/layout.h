// SPDX-License-Identifier: Apache-2.0
// Page layout: the header block, the margin, the footer and where pages
// break. Everything goes to the layout's stream, `out`.
//
// A page is page_start (fresh_page_start on a fresh sheet), (ESC G for the
// families that double-strike the header), three header lines, (ESC H and a
// line end), body_start, the margin, the body lines each
// behind the margin, page_end and the footer with the page number. A page
// breaks after the LF that fills lines_per_page, and at a FF in the text
// unless it stands first on a page before any body line.
#pragma once

#include <cstdint>

#include "pages/utf8_blocks.h"
#include "platform/text_stream.h"
#include "printer/charset.h"
#include "printer/profiles.h"

namespace qv {

inline constexpr int line_buffer_size = 1000;  // a line: 999 bytes + NUL
inline constexpr int expansion_limit = 3000;   // bytes a line expands to

// The page layout's record: where the pages go, for which printer, and
// where the current page stands. Text fields are NUL-terminated and hold
// one byte less than their size.
struct page_layout {
  out_stream* out;          // the printer stream: the device or the spool file
  printer_profile printer;  // the family and its page strings
  int16_t left_offset;      // margin in columns; <= 0 means none
  int64_t page_number;      // page of the current file, from 1
  int32_t line_count;       // LFs of text on the current page
  bool fresh_sheet;         // the next page starts on a sheet nothing has touched
  bool files_follow_on;     // a file's closing form feed leaves a fresh sheet
  // The header's texts.
  char print_dtg[30];           // "MM/DD/YY HH:MM:SS" of the run's start
  char date_text[20];           // MM/DD/YY of the file's stamp
  char time_text[10];           // HH:MM:SS likewise
  char shown_name[3 * 99 + 1];  // the file's name as the headers show it
  // How many bytes of UTF-8 text are converted at a time.
  utf8_block utf8_blocks;
  // The last UTF-8 line laid out had characters beyond ASCII: in blocks of
  // sixty-four the next one goes into them from its start, and the file's
  // pages convert stretches of lines ahead.
  bool utf8_line_had_characters;
  // The family's charset_select has been written, or is not needed: the
  // set-up clears it for a family that has one, and the first byte above
  // 127 of converted text (UTF-8 laid out by layout_file_line, or a shown
  // name that select_charset_for_name is given) writes it once a run.
  bool charset_selected;
};

// The ruler under the header: "=" in every column, ":" in column 9, "+" in
// every tenth column from 19, ruler_length columns and a NUL; a family
// prints its first ruler_columns.
inline constexpr int ruler_length = 145;
const char* header_ruler();

// The layout before start-up, writing to `out`: no margin, no page, empty
// texts, the widest UTF-8 blocks the processor converts, no character set
// to select.
void reset_page_layout(page_layout* pl, out_stream* out);

// Sets the printer up for the pages: setup_printer into the layout's
// stream, whose code it returns. The first page then starts on a fresh
// sheet when `first_sheet_fresh` or the family's fresh sheets skip their
// form feed, and the family's charset_select is due before the first byte
// above 127 of converted text.
int set_up_pages(page_layout* pl, out_stream* console, int16_t lines_per_page,
                 bool first_sheet_fresh);

// Writes the page's first bytes: fresh_page_start when the page starts on
// a fresh sheet, page_start otherwise. The sheet is no longer fresh then.
void write_page_start(page_layout* pl);

// Starts a page: raises page_number, writes the header block (the file's
// name as shown_name holds it), clears line_count and writes the first body
// line's margin.
void page_header(page_layout* pl);
// The header block of a file's pages, page_header's bytes but the page
// start and the margin, which are the same on every page of the file.
struct kept_header {
  size_t length = 0;  // 0: not kept
  char bytes[1024];
};
// Starts the first page of a file as page_header does and keeps its header
// block in `kept`.
void first_page_header(page_layout* pl, kept_header* kept);
// Ends the text of a page: page_end and the footer line, no line end.
void page_footer(page_layout* pl);
// Writes left_offset spaces, or nothing when it is 0 or less.
void emit_margin(page_layout* pl);
// Writes the family's charset_select when it is due and `name`, a file's
// name converted into the family's set, holds a byte above 127: before the
// page that shows it.
void select_charset_for_name(page_layout* pl, const char* name);
// What laying out a line of file text took from the file.
struct line_taken {
  size_t consumed;  // bytes the line spans: up to and including its LF
  size_t counted;   // bytes before its first NUL
};
// Lays out the line of file text at `text`: its bytes up to and including
// the first LF among the first `window` bytes, or all of them when there
// is none, in one pass over the bytes. With `utf8`, the text is UTF-8 and
// each character is written in the set of `utf8` as utf8_to_printer writes
// it, and a window of 999 bytes (a piece of a longer line) that would end
// inside a character ends before it; otherwise the bytes are written as
// they are.
//
// The text ends at its first NUL. Every TAB becomes the spaces up to the
// next stop of eight columns, columns counted in bytes written from 0 and
// from 0 again after each CR; no byte of the text is taken once its TABs
// and characters have made 3000 bytes (a TAB taken below that writes all
// its spaces). The result goes behind the margin by the line rules: LF as
// CR LF, a margin after a CR that no LF follows, a FF as a page break
// (unless it begins the line's text while line_count is 0), then a margin,
// or its CR skipped; a page break after the LF that fills the page. Its page breaks
// write `kept`, the file's header block. `text` must be readable for 64
// bytes past the window, as an in_stream's buffer is; the bytes there are
// not taken.
// UTF-8 text is converted in blocks of pl->utf8_blocks bytes, or a
// character at a time (the same bytes). While the family's charset_select
// is due, it is written right before the first converted byte above 127,
// and counts as no column of the line nor toward its expansion.
line_taken layout_file_line(page_layout* pl, const kept_header* kept, const char* text,
                            size_t window, const charset_forms* utf8 = nullptr);

// A line of UTF-8 text whose LF is among its first utf8_short_line bytes
// cannot reach the expansion limit even when all its bytes are TABs:
// converted, it is at most utf8_growth_limit of its length, and each byte
// makes at most the eight columns of a TAB. Laid out as bytes after
// convert_utf8_text, such a line gives the bytes that layout_file_line
// gives for it as UTF-8.
inline constexpr size_t utf8_short_line = expansion_limit / 8 * 2 / 3 - 1;
static_assert(utf8_growth_limit(utf8_short_line) * 8 < expansion_limit);

}  // namespace qv
