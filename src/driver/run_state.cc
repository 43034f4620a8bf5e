// SPDX-License-Identifier: Apache-2.0
#include "driver/run_state.h"

#include <cstring>

#include "pages/layout.h"

namespace qv {

namespace {

// "=" in every column, ":" in column 9, "+" in every tenth column from 19.
void fill_ruler(char* ruler) {
  for (int column = 1; column <= ruler_length; ++column) {
    char c = '=';
    if (column == 9) c = ':';
    if (column >= 19 && column % 10 == 9) c = '+';
    ruler[column - 1] = c;
  }
  ruler[ruler_length] = '\0';
}

}  // namespace

void reset_run_state(run_state* rs) {
  rs->os = nullptr;
  rs->destination.handle = -1;
  rs->destination.used = 0;
  rs->destination.failed = false;
  rs->console.handle = -1;
  rs->console.used = 0;
  rs->console.failed = false;
  rs->control_file.handle = -1;
  rs->input_file.handle = -1;
  rs->date = {};
  rs->time = {};
  rs->date_text[0] = rs->time_text[0] = rs->print_dtg[0] = '\0';
  rs->file_name[0] = rs->typed_name[0] = '\0';
  rs->shown_name[0] = '\0';
  rs->input = input_encoding::bytes;
  rs->utf8_blocks = widest_utf8_block();
  rs->utf8_line_had_characters = false;
  rs->outcome = {};
  rs->output_withdrawn = false;
  rs->left_offset = 0;
  rs->page_number = 0;
  rs->line_count = 0;
  fill_ruler(rs->ruler);
  rs->family = &family_of(family_id::epson);
  rs->lines_per_page = 0;
  rs->page_start[0] = rs->fresh_page_start[0] = rs->body_start[0] = rs->page_end[0] = '\0';
  rs->fresh_sheet = false;
  rs->spool_mode = false;
  rs->spool_dir[0] = rs->spool_name[0] = rs->queue_program[0] = '\0';
  rs->spool_dir_too_long = false;
  rs->queue_program_too_long = false;
}

}  // namespace qv
