// SPDX-License-Identifier: Apache-2.0
#include "printer_app/alignment_page.h"

#include <cstring>
#include <memory>

#include "driver/run_state.h"

namespace qv::papp {

namespace {

constexpr int page_lines = 75;  // the default body lines, for the body's spacing
constexpr size_t name_limit = 40;

// A line of `columns` blanks with "+" in the first and the last column and
// `text` from the third.
std::string corner_line(int columns, const std::string& text) {
  std::string line(static_cast<size_t>(columns), ' ');
  line.front() = '+';
  line.back() = '+';
  const std::string shown = text.substr(0, line.size() - 4);
  line.replace(2, shown.size(), shown);
  return line;
}

// The tens digit of every tenth column (units = false) or the units digit
// of every column.
std::string column_numbers(int columns, bool units) {
  std::string line;
  for (int column = 1; column <= columns; ++column) {
    if (units)
      line += static_cast<char>('0' + column % 10);
    else
      line += column % 10 == 0 ? static_cast<char>('0' + column / 10 % 10) : ' ';
  }
  return line;
}

std::string shown_name(const char* name) {
  std::string shown;
  for (const char* c = name ? name : ""; *c && shown.size() < name_limit; ++c) {
    if (*c >= 0x20 && *c < 0x7F) shown += *c;
  }
  return shown;
}

void line(std::string& out, const std::string& text) {
  out += text;
  out += "\r\n";
}

}  // namespace

std::string alignment_page(const printer_family& family, const char* printer_name) {
  family_bytes bytes{};
  family.build(page_lines, &bytes);
  const int columns = family.ruler_columns;
  auto rs = std::make_unique<run_state>();
  reset_run_state(rs.get());
  const std::string ruler(rs->ruler, static_cast<size_t>(columns));

  std::string out(bytes.setup, bytes.setup_length);
  out += bytes.fresh_page_start;
  line(out, corner_line(columns, "QUIVAN alignment page: " + shown_name(printer_name)));
  line(out, ruler);
  line(out, column_numbers(columns, false));
  line(out, column_numbers(columns, true));
  out += bytes.body_start;
  line(out, "The first body line of every page stands here; the corners above and on the");
  line(out, "footer line mark the first column and the ruler's last, column " +
                std::to_string(columns) + ".");
  out += bytes.page_end;
  out += corner_line(columns, "footer line");
  out += '\f';
  return out;
}

}  // namespace qv::papp
