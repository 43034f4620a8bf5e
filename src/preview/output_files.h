// SPDX-License-Identifier: Apache-2.0
// The files a preview writes, never the stream it reads and never half
// written under their own names.
//
// An output that is the stream itself (the same device and inode, through
// any name or link) is refused before anything is written. Every output that
// is a regular file, or none yet, is written under a temporary name beside
// it, in its own directory, and renamed into place only when the whole
// preview has succeeded; a failed run removes what it wrote. "-" (standard
// output) and an existing device or FIFO are written in place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::preview {

// Why the output `output` ("-": standard output) may not be written for the
// stream `stream` ("-": standard input), or empty when it may.
std::string refuse_output_as_stream(const std::string& stream, const std::string& output);

// Why the PNG files `dir`/`stem`-NNN.png (NNN any number of three or more
// digits) may not be written for `stream`: one of those already there is it.
std::string refuse_pngs_as_stream(const std::string& stream, const std::string& dir,
                                  const std::string& stem);

// One output: the name it ends up under, and the name it is written under.
struct output_name {
  std::string shown;    // as the command line gave it, for messages
  std::string real;     // where it is put in place: `shown`, a link followed
  std::string written;  // `real` itself when written in place
};

// The outputs of one run. Names reserved or written and not put in place
// are removed when it goes away.
class staged_outputs {
 public:
  staged_outputs() = default;
  ~staged_outputs();
  staged_outputs(const staged_outputs&) = delete;
  staged_outputs& operator=(const staged_outputs&) = delete;

  // The name to write `real` under: a new, empty file of a temporary name in
  // real's directory (created with the mode a new file gets), or `real`
  // itself for "-", a device or a FIFO. Empty, with `error` set ("cannot
  // write REAL: REASON"), when no such name can be made.
  std::string stage(const std::string& real, std::string* error);
  // A temporary stem beside `dir`/`stem` for the PNG files, reserved in
  // `dir`; `stem` when `dir` is not a place to stage in. Empty, with
  // `error` set, when none can be made. The files are named by the caller
  // and told with add_png().
  std::string stage_png_stem(const std::string& dir, const std::string& stem, std::string* error);
  // One PNG file written under `written`, to be put in place as `real`.
  void add_png(const std::string& real, const std::string& written);
  // Renames every staged output into place, the PNG files first and the PDF
  // last: empty on success, else why one could not be.
  std::string put_in_place();
  // `message` with every temporary name in it given as its real name.
  std::string as_real(std::string message) const;

 private:
  std::vector<output_name> pngs_;
  std::vector<output_name> files_;     // put in place after the PNG files
  std::vector<std::string> reserved_;  // names that only hold a stem's place
};

}  // namespace qv::preview
