// SPDX-License-Identifier: Apache-2.0
// The run's settings: every QV_ variable, read once at start-up into one
// record that the run passes on. Other front ends (a print-system filter)
// fill the same record from their own options.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "printer/charset.h"
#include "printer/family.h"
#include "run/setting_table.h"

namespace qv {

struct run_settings {
  const printer_family* family;  // QV_PRINTER; Epson when unset
  int16_t lines_per_page;        // QV_LINES; 75 when unset, refused below 8 at set-up
  int16_t left_offset;           // QV_OFFSET; <= 0 means no margin
  input_encoding input;          // QV_INPUT
  const char* spool_dir;         // QV_SPOOL as set, or nullptr
  const char* queue_program;     // QV_DPRINT as set, or nullptr
  const char* simd = nullptr;    // QV_SIMD as set, or nullptr: see utf8_blocks_for
  // The run's first page starts on a fresh sheet, so it needs no form feed
  // (a job of a print system always does); otherwise only the families whose
  // fresh sheets skip it leave it out.
  bool first_sheet_fresh;
  // Each file after the first starts on the sheet the last one's closing
  // form feed brought up, without a form feed of its own (the files of a
  // print system's job are copies of one document); otherwise files on
  // continuous paper stand a blank form apart.
  bool files_follow_on = false;
};

// A number as the settings give it: leading white space, an optional sign,
// decimal digits up to the first other byte; 0 without digits. Values
// beyond the 16-bit signed range are held at its nearest end.
int16_t parse_setting_number(const char* text);

// QV_INPUT: a spelling of the setting table; anything else, or unset,
// takes the bytes as they are.
input_encoding read_input_setting(const char* value);

// The settings as the environment gives them.
void read_settings(const services& svc, run_settings* s);

}  // namespace qv
