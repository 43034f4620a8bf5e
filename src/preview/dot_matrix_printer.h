// SPDX-License-Identifier: Apache-2.0
// The interpreter of the dot-matrix families: Epson ESC/P (9-pin) and the
// IBM Proprinter, as the printers obey their command sets.
//
// The paper is loaded with the top of form at the top edge of the sheet and
// the left-most column at its left edge; each form (page length, 11 inches
// unless the stream sets another, the sheet's height at power-on) is put on
// a sheet of its own, and every form feed puts out a sheet, even a blank one.
// Positions are kept as the printers keep them: vertically in 1/216 inch,
// horizontally in 1/720 inch. A character's cell is the height of the nine
// pins (1/8 inch) with its top at the print position and the baseline 7/72
// inch below it; lines that pass the 8-inch carriage wrap, as the printers
// wrap them at the right margin.
//
// The state of an Epson ESC/P or Proprinter printer and the operations its
// commands share: the head's position (horizontally in 1/720 inch from the
// left-most column, vertically in 1/216 inch from the top of form), the
// spacing, form, tab stops, pitch and attributes. Used by dot_matrix.cc
// (motion, text, control codes) and dot_matrix_commands.cc (the escape
// sequences).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "preview/sheet_model.h"

namespace qv::preview {

class dot_matrix_printer {
 public:
  dot_matrix_printer(family fam, const paper& loaded, sheet_sink& out);
  // The next bytes of the stream. An escape sequence that the piece ends
  // inside is held until the next piece completes it.
  void feed(std::string_view piece);
  // The end of the stream: a sequence still held is obeyed with what it
  // has, and the last sheet is put out if anything is on it.
  void finish();

  static constexpr int H = 720;           // horizontal units per inch
  static constexpr int V = 216;           // vertical units per inch
  static constexpr int carriage = 8 * H;  // the longest line of a narrow-carriage printer

 private:
  enum class vtabs_state { never_set, cancelled, set };

  // dot_matrix.cc
  // The Proprinter's grammar, not ESC/P's (the family's language).
  bool proprinter() const { return qv::family_of(fam_).language == printer_language::proprinter; }
  void reset();
  int width() const;
  void new_sheet();
  void next_form();
  void advance(int dy);
  void line_feed();
  void vertical_tab();
  void horizontal_tab();
  void put(char32_t u, bool italic);
  void print(unsigned char c);
  void byte(unsigned char c);

  // dot_matrix_commands.cc
  void escape(std::string_view cmd);
  bool common_escape(unsigned c, std::string_view cmd);
  void epson_escape(unsigned c, std::string_view cmd);
  void proprinter_escape(unsigned c, std::string_view cmd);
  void master_select(unsigned n);
  // A bit image of `columns` columns; `data` holds one byte a column (the
  // top pin in bit 7) when the command prints eight pins, else is empty.
  void image(unsigned char command, unsigned char mode, unsigned columns, std::string_view data);
  void top_of_form_here();

  family fam_;
  sheet_builder b_;
  std::string held_;  // an escape sequence waiting for its remaining bytes
  int power_on_form_ = 0;
  int x_ = 0, y_ = 0, base_ = 0;  // base_: where on the sheet the top of form lies
  int spacing_ = 36, variable_ = 36, form_ = 0, skip_ = 0;
  std::vector<int> vtabs_;
  vtabs_state vstate_ = vtabs_state::never_set;
  std::vector<int> htabs_;
  bool default_htabs_ = true;
  int left_ = 0, right_ = carriage, cpi_ = 10;
  bool condensed_ = false, wide_ = false, wide_line_ = false;
  bool double_strike_ = false, emphasized_ = false, underline_ = false, italic_ = false;
  bool auto_lf_ = false, italic_table_ = false, upper_controls_ = false;
};

}  // namespace qv::preview
