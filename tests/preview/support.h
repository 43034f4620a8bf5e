// SPDX-License-Identifier: Apache-2.0
// Test helpers: the formatter's printer streams built byte by byte, a look-up
// of runs in a layout, and running programs in a scratch directory.
#pragma once

#include <string>
#include <vector>

#include "preview/sheet_model.h"
#include "support/run_binary.h"

namespace qv::preview::testing {

// The bytes the formatter writes for a family and a number of body lines
// per page: its set-up sequence once, then every page as its page layout
// lays it out (page start, header block, body start, body lines each ending
// in CR LF, page end, footer), and the form feed that ends the file. The
// control strings are the family record's own.
struct formatter_bytes {
  family fam = family::epson;
  int lines = 75;
  std::string name = "NOTES.TXT";
  std::string dtg = "12/22/26 16:21:05";

  int line_width() const { return qv::family_of(fam).line_width; }
  qv::family_bytes bytes() const;
  std::string setup() const;
  // A page; `fresh`: on a fresh sheet, where the family leaves out the FF.
  std::string page(int number, const std::vector<std::string>& body, bool fresh = false) const;
  std::string file(const std::vector<std::vector<std::string>>& pages) const;    // pages then FF
  std::string stream(const std::vector<std::vector<std::string>>& pages) const;  // set-up and file
};

// The ruler of the page header, cut to the family's length.
std::string ruler(int length);

// The first run on the sheet whose text begins with `start`, or null.
const text_run* find_run(const sheet& s, const std::u32string& start);

// The run's text as ASCII (other characters as '?'), for messages.
std::string ascii(const std::u32string& text);

struct process_result {
  int exit_code = -1;  // -1 when it did not end normally
  std::string out, err;
};

// Runs argv[0] (a path) with these arguments and this whole environment in
// the directory cwd, standard input empty.
process_result run_process(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& cwd);

// Temporary directories and whole files, as the formatter's own tests have them.
using scratch_dir = qvtest::temp_dir;
using qvtest::read_file;
using qvtest::write_file;
bool file_exists(const std::string& path);
// The file the environment variable `name` names, when it is set and the
// file is there (a validator's build, say); nullptr otherwise.
const char* file_named_by(const char* name);

}  // namespace qv::preview::testing
