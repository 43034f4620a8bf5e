// SPDX-License-Identifier: Apache-2.0
// The file print job written plainly, a byte at a time, as the reference
// that the one-pass line path is checked against.
//
// A file is read in pieces of at most 999 bytes up to each LF; a piece of a
// UTF-8 file that would end inside a character ends before it. A piece that
// starts with SUB ends the file; a piece ends at its first NUL. A UTF-8
// piece is converted into the printer's set (utf8_to_printer). Its TABs are
// then expanded to stops every eight columns (columns restart after CR,
// nothing is taken once 3000 bytes are written), and the result is laid out
// byte by byte: the margin, LF as CR LF, CR and its margin, FF and its page
// break, a page break after the LF that fills the page. Header and footer
// are the formatted lines, the progress is printf's "%6.1f%%".
// In a UTF-8 job the family's charset_select goes once, right before the
// first converted byte above 127: before the first page of a file whose
// shown name holds one, else before that byte of the text.
#pragma once

#include <cstdint>
#include <string>

#include "run/run_state.h"

namespace qvtest {

// What the page rules take from the run, copied after the job has set the
// file's DTG and shown name.
struct page_setup {
  std::string page_start, fresh_page_start, body_start, page_end, print_dtg, date_text, time_text,
      shown_name, ruler;
  bool double_strike;  // ESC G before the header block, ESC H after
  bool fresh_files;    // every file starts on a fresh sheet
  qv::charset_id charset;
  int line_width, lines_per_page, left_offset;
  std::string charset_select;
};
page_setup setup_of(const qv::run_state& rs);

// Which rules a rendering went through, to show that test files reach them.
struct reached {
  bool limit = false;     // a line expanded to the limit and lost bytes
  bool piece = false;     // a line longer than 999 bytes arrived in pieces
  bool cut = false;       // a character moved whole to the next piece
  bool nul = false;       // a NUL cut a line
  bool sub = false;       // a SUB ended the file before its end
  bool ff_break = false;  // a FF broke a page
};

class reference_job {
 public:
  std::string destination, console;
  reached seen;

  // One file of the job: `size` is what the directory says.
  void print(const std::string& file, int64_t size, const page_setup& setup, bool terminal,
             bool utf8);

  // The first page of a file.
  void begin(const page_setup& setup);
  // Prints a piece read from the file; returns the bytes it counts.
  size_t line(const std::string& piece, bool utf8);

 private:
  void text(const std::string& bytes);  // the destination is in text mode
  void margin();
  void header();
  void footer();
  std::string expand(const std::string& line);
  void layout(const std::string& line);

  page_setup s_{};
  bool utf8_ = false;              // the piece being laid out was converted
  bool charset_selected_ = false;  // charset_select has been written
  bool fresh_ = false;             // the next page starts on a fresh sheet
  int64_t page_number_ = 0;
  int line_count_ = 0;
};

}  // namespace qvtest
