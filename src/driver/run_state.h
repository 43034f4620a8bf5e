// The one run-wide record: every setting, text and counter of a run, from
// start-up to the end. Each subsystem sets the fields it owns and reads the
// others'. Text fields are NUL-terminated and hold one byte less than their
// size.
#pragma once

#include <cstdint>

#include "datetime/dtg.h"
#include "printer/charset.h"
#include "platform/text_stream.h"

namespace qv {

inline constexpr int printer_epson = 0;
inline constexpr int printer_hp = 1;
inline constexpr int printer_ibm = 2;

inline constexpr int ruler_length = 145;
inline constexpr int line_buffer_size = 1000;       // a line: 999 bytes + NUL
inline constexpr int expansion_limit = 3000;        // bytes a line expands to

struct run_state {
  // Driver.
  out_stream destination;   // the printer device or the spool file, text mode
  out_stream console;       // standard output, text mode
  in_stream control_file;   // open only while a control file is walked
  date_record date;         // the clock, then each file's stamp
  time_record time;
  char date_text[20];       // MM/DD/YY of the clock, then of each file
  char time_text[10];       // HH:MM:SS likewise
  char print_dtg[30];       // "MM/DD/YY HH:MM:SS" of the run's start
  char file_name[100];      // the file being printed
  input_encoding input;     // how printed files and their names are read

  // File print job.
  in_stream input_file;
  char shown_name[3 * 99 + 1];  // file_name as the headers show it
  uint16_t file_time_word;
  uint16_t file_date_word;

  // Page layout.
  int16_t left_offset;      // margin in columns; <= 0 means none
  int64_t page_number;      // page of the current file, from 1
  int32_t line_count;       // LFs of text on the current page
  char ruler[ruler_length + 1];

  // Printer profile.
  int16_t printer_type;     // printer_epson, printer_hp or printer_ibm
  int16_t line_width;       // 96 or 140 columns
  int16_t lines_per_page;   // body lines per page, >= 8 after set-up
  uint8_t body_spacing;     // ESC 3 parameter, or the HP VMI in 1/48 inch
  char page_start[30];
  char body_start[30];
  char page_end[30];

  // Spool hand-off.
  int spool_mode;           // 1 spool file, 0 printer device
  char spool_dir[70];
  char spool_name[70];
  char queue_program[70];
  bool spool_dir_too_long;      // QV_SPOOL left no room in spool_name
  bool queue_program_too_long;  // QV_DPRINT did not fit queue_program
};

// Sets every field to its state before start-up: streams closed, texts
// empty, the ruler whole, counters 0.
void reset_run_state(run_state* rs);

}  // namespace qv
