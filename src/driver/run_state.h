// SPDX-License-Identifier: Apache-2.0
// The one run-wide record: every setting, text and counter of a run, from
// start-up to the end. Each subsystem sets the fields it owns and reads the
// others'. Text fields are NUL-terminated and hold one byte less than their
// size.
#pragma once

#include <cstdint>

#include "datetime/dtg.h"
#include "driver/outcome.h"
#include "platform/services.h"
#include "platform/text_stream.h"
#include "printer/charset.h"
#include "printer/family.h"

namespace qv {

inline constexpr int ruler_length = 145;
inline constexpr int line_buffer_size = 1000;  // a line: 999 bytes + NUL
inline constexpr int expansion_limit = 3000;   // bytes a line expands to

struct run_state {
  // Driver.
  const services* os;      // the run's services, from run() on; the streams keep them too
  out_stream destination;  // the printer device or the spool file, text mode
  out_stream console;      // standard output, text mode
  in_stream control_file;  // open only while a control file is walked
  date_record date;        // the clock, then each file's stamp
  time_record time;
  char date_text[20];    // MM/DD/YY of the clock, then of each file
  char time_text[10];    // HH:MM:SS likewise
  char print_dtg[30];    // "MM/DD/YY HH:MM:SS" of the run's start
  char file_name[100];   // the file being printed
  char typed_name[100];  // file_name or the argument as typed, before upper-casing
  input_encoding input;  // how printed files and their names are read
  // How many bytes of UTF-8 text are converted at a time.
  utf8_block utf8_blocks;
  // The last UTF-8 line laid out had characters beyond ASCII: in blocks of
  // sixty-four the next one goes into them from its start, and the file's
  // print job converts stretches of lines ahead.
  bool utf8_line_had_characters;
  run_outcome outcome;  // what the exit code must tell
  // An input was the printer's own file, whose bytes the output then leaves
  // as they were: nothing more is printed.
  bool output_withdrawn;

  // File print job.
  in_stream input_file;
  char shown_name[3 * 99 + 1];  // file_name as the headers show it

  // Page layout.
  int16_t left_offset;  // margin in columns; <= 0 means none
  int64_t page_number;  // page of the current file, from 1
  int32_t line_count;   // LFs of text on the current page
  char ruler[ruler_length + 1];

  // Printer profile.
  const printer_family* family;  // the printer family, from start-up on
  int16_t lines_per_page;        // body lines per page, >= 8 after set-up
  char page_start[30];
  char fresh_page_start[30];  // page_start on a fresh sheet
  char body_start[30];
  char page_end[30];
  bool fresh_sheet;  // the next page starts on a sheet nothing has touched

  // Spool hand-off.
  bool spool_mode;  // a spool file, not the printer device
  char spool_dir[70];
  char spool_name[70];
  char queue_program[70];
  bool spool_dir_too_long;      // QV_SPOOL left no room in spool_name
  bool queue_program_too_long;  // QV_DPRINT did not fit queue_program
};

// Sets every field to its state before start-up: no services, streams
// closed, texts empty, the ruler whole, counters 0.
void reset_run_state(run_state* rs);

}  // namespace qv
