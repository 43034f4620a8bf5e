// SPDX-License-Identifier: Apache-2.0
// The preview's interpreters over a whole stream at once, for tests, fuzz
// targets and benchmarks: the program itself feeds them a piece at a time
// and draws each sheet as it comes (preview/interpret.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/pcl_syntax.h"
#include "preview/sheet_model.h"

namespace qv::preview {

// Every sheet a stream puts out, up to max_sheets, and the count of the rest.
struct layout {
  family fam = family::epson;
  std::vector<sheet> sheets;
  std::size_t sheets_not_kept = 0;  // put out past max_sheets
};

// A sink that keeps the first max_sheets sheets in a layout and counts the rest.
class layout_sink : public sheet_sink {
 public:
  explicit layout_sink(layout& out) : out_(out) {}
  void take(sheet&& s) override;

 private:
  layout& out_;
};

// Interprets the whole stream as the family's printer with this paper
// loaded; with no family given it is detected.
layout interpret(std::string_view stream, std::optional<family> fam, const paper& loaded);

// The warnings of every sheet of the layout that has one (sheet_warning).
std::vector<std::string> outside_warnings(const layout& l);

// The box around every dot of a sheet's bit images, in inches from the
// sheet's top left corner; left and top 1e9, right and bottom -1 when the
// sheet has no dot.
struct dot_box {
  double left = 1e9, top = 1e9, right = -1, bottom = -1;
};
dot_box dot_bounds(const sheet& s);

// The family's name as the command line spells it.
const char* family_name(family fam);

// Parses the whole stream at once.
void parse_pcl(std::string_view stream, pcl_handler& handler);

}  // namespace qv::preview
