// SPDX-License-Identifier: Apache-2.0
// The command line of quivan-preview:
//   quivan-preview [options] STREAM
// parsed without side effects, so that it can be tested.
#pragma once

#include <optional>
#include <string>

#include "preview/sheet_model.h"

namespace qv::preview {

struct cli_options {
  std::string stream;   // the stream's path; "-" is standard input
  std::string pdf;      // the PDF's path; "-" is standard output; empty with --no-pdf
  std::string png_dir;  // where the PNG images go; empty for none
  bool no_pdf = false;  // --no-pdf: the PNG images alone
  int dpi = 150;        // resolution of the PNG images
  paper loaded = letter_paper;
  std::optional<family> fam;  // none: detected from the stream
  bool help = false, version = false;
};

struct cli_parse {
  std::optional<cli_options> options;  // empty when the command line is wrong
  std::string error;                   // then: what is wrong with it
};

cli_parse parse_command_line(int argc, char** argv);

// The PDF's name when -o is not given: the stream's name with its extension,
// if it has one, replaced by .pdf (NAME.SPL gives NAME.pdf), in the same
// directory.
std::string default_pdf_name(const std::string& stream);

// The stem of the PNG files: the PDF's file name without .pdf (with
// --no-pdf, the name the PDF would have had; "sheet" for standard input).
std::string png_stem(const cli_options& o);

// The text of --help.
const char* usage_text();

}  // namespace qv::preview
