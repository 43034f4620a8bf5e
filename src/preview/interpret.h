// SPDX-License-Identifier: Apache-2.0
// From a printer byte stream to its layout model, and what the model tells
// the user about text that does not reach the paper.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/sheet_model.h"

namespace qv::preview {

// The family a stream is written for: HP when it opens with a PCL reset
// (ESC E, possibly after a universal exit and PJL lines); the Proprinter when
// its first ESC ":" is not followed by NUL (the Proprinter's 12 cpi, which
// the Epson set does not have in that form); Epson otherwise.
family detect_family(std::string_view stream);

// How much of a stream's head a reader gives detect_family when it reads
// the stream in pieces.
inline constexpr std::size_t detection_head = 64 * 1024;

// The family's printer with this paper loaded, fed the stream in pieces of
// any size: every sheet goes to the sink as soon as it is put out, so what
// the interpreter holds does not grow with the stream. The sheets are the
// same however the stream is cut.
class stream_interpreter {
 public:
  stream_interpreter(family fam, const paper& loaded, sheet_sink& out);
  ~stream_interpreter();
  stream_interpreter(const stream_interpreter&) = delete;
  stream_interpreter& operator=(const stream_interpreter&) = delete;
  void feed(std::string_view piece);
  // The end of the stream; call once, after the last piece.
  void finish();

 private:
  struct printer;
  std::unique_ptr<printer> p_;
};

// What a sheet tells the user, in one line, or an empty text when all went
// well: the characters that fall outside the printable area ("sheet 3: 12
// characters outside the printable area: 11 past the right edge, 1 past the
// bottom edge") and those past the most a sheet keeps ("...; 5 characters
// past the 100000 a sheet holds are not shown"), and the rows of graphics
// past the most a sheet keeps ("...; 12 rows of graphics past the 64 MiB a
// sheet holds are not shown"). number counts from 1, as
// the PDF's pages do.
std::string sheet_warning(const sheet& s, std::size_t number);

// The family of the name the command line spells.
std::optional<family> family_from_name(std::string_view name);

}  // namespace qv::preview
