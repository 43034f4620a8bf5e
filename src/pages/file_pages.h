// SPDX-License-Identifier: Apache-2.0
// The file print job: one file, from its name in file_name to its last page.
//
// The console line for the file gets its size, a running percentage after
// every line and a summary of percentage and pages. A file that cannot be
// opened, or that is the destination itself, is reported and nothing
// reaches the destination. Reading stops at the end of the file or at a line
// whose first byte is SUB; a NUL ends its line for counting and printing. A
// failed read ends the file's pages as its end would and is reported on the
// error handle. Each of these faults is noted in input_failed.
#pragma once

#include <cstdint>

#include "pages/layout.h"
#include "platform/services.h"
#include "platform/text_stream.h"
#include "printer/charset.h"

namespace qv {

// The record of the file being printed: where it comes from, where its
// pages go, and what became of the files so far.
struct printed_file {
  out_stream* console;
  page_layout* layout;      // the pages, and the destination they go to
  in_stream input;          // the file, while it is read
  char file_name[100];      // the file being printed
  char typed_name[100];     // file_name or the argument as typed, before upper-casing
  input_encoding encoding;  // how the file and its name are read
  // The destination is the printer (not a spool file): an output found to
  // be an input may be withdrawn.
  bool printer_output;
  bool input_failed;      // a file could not be opened or read whole
  bool output_withdrawn;  // the output was withdrawn: nothing more is printed
};

// What became of one file: the pages it printed and whether it was read
// whole, to its end or the SUB that ends its text with no read error. A
// file that was not opened, or whose pages a failed destination cut short,
// was not read whole.
struct file_outcome {
  int64_t pages = 0;
  bool read_whole = false;
};

// The record before the first file: no names, nothing failed.
void reset_printed_file(printed_file* f, out_stream* console, page_layout* layout);

// Prints the file named in file_name, over `svc`, and says what became of it.
file_outcome print_file(const services& svc, printed_file* f);

// Says on the error handle that `name`, an input, is the destination itself,
// and notes the failed input. When the destination is a file whose bytes
// still wait for the run's end (a regular file standing in for the printer),
// it keeps the bytes it held: the output is withdrawn, which is said too, and
// output_withdrawn ends the run.
void refuse_output_as_input(const services& svc, printed_file* f, const char* name);

}  // namespace qv
