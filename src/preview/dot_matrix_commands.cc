// SPDX-License-Identifier: Apache-2.0
// The escape sequences of the Epson ESC/P and Proprinter command sets.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "preview/charsets.h"
#include "preview/dot_matrix_printer.h"
#include "preview/escp_commands.h"

namespace qv::preview {

namespace {

// Byte k of the sequence (0 is the ESC), 0 past its end.
unsigned param(std::string_view cmd, std::size_t k) {
  return k < cmd.size() ? static_cast<unsigned char>(cmd[k]) : 0u;
}

int number(std::string_view cmd, std::size_t k) { return static_cast<int>(param(cmd, k)); }

// The values of ESC B and ESC D: rising, up to a NUL or a value not above
// the one before.
std::vector<int> list(std::string_view values) {
  std::vector<int> out;
  for (unsigned char v : values) {
    if (v == 0 || (!out.empty() && v <= out.back())) break;
    out.push_back(v);
  }
  return out;
}

}  // namespace

void dot_matrix_printer::escape(std::string_view cmd) {
  // A lone ESC at the end of the stream has no command byte.
  if (cmd.size() < 2) return;
  const unsigned c = param(cmd, 1);
  // The shared set goes first, so a letter handled there never reaches the family's own handler.
  if (common_escape(c, cmd)) return;
  if (proprinter())
    proprinter_escape(c, cmd);
  else
    epson_escape(c, cmd);
}

// The sequences both command sets share.
bool dot_matrix_printer::common_escape(unsigned c, std::string_view cmd) {
  switch (c) {
    case '0':
      spacing_ = 27;
      break;
    case '1':
      spacing_ = 21;
      break;
    case '2':
      // Spacings are in 1/216 inch, so 36 is 1/6 inch. On the Proprinter ESC A only stores a
      // spacing, and it takes effect here.
      spacing_ = proprinter() ? variable_ : 36;
      break;
    case '3':
      spacing_ = number(cmd, 2);
      break;
    // The parameter counts 1/72 inch, three units each: ESC A 12 gives 36.
    case 'A':
      (proprinter() ? variable_ : spacing_) = 3 * number(cmd, 2);
      break;
    case 'C': {
      // ESC C n counts lines at the current spacing, ESC C NUL n counts inches: 66 lines of 36
      // units and 11 inches both give 2376. A length of 0 keeps the old form.
      const int length =
          number(cmd, 2) == 0 && cmd.size() >= 4 ? number(cmd, 3) * V : number(cmd, 2) * spacing_;
      if (length <= 0) break;
      form_ = length;
      skip_ = 0;
      top_of_form_here();
      break;
    }
    case 'B':
      vtabs_.clear();
      for (int line : list(cmd.substr(2))) vtabs_.push_back(line * spacing_);
      // An empty list cancels the stops, which vertical_tab treats differently from stops that
      // were never set.
      vstate_ = vtabs_.empty() ? vtabs_state::cancelled : vtabs_state::set;
      break;
    case 'D':
      htabs_.clear();
      // Columns are turned into distances at the current width and stay there when the pitch
      // changes.
      for (int column : list(cmd.substr(2))) htabs_.push_back(column * width());
      // This holds for an empty list too, after which a tab finds no stop and does not move.
      default_htabs_ = false;
      break;
    case 'J':
      advance(number(cmd, 2));
      break;
    case 'N':
      skip_ = number(cmd, 2) * spacing_;
      break;
    case 'O':
      skip_ = 0;
      break;
    case 'E':
      emphasized_ = true;
      break;
    case 'F':
      emphasized_ = false;
      break;
    case 'G':
      double_strike_ = true;
      break;
    case 'H':
      double_strike_ = false;
      break;
    case '-':
      // Testing the lowest bit accepts both the number 1 and the digit '1' (0x31), and likewise 0
      // and '0'.
      underline_ = param(cmd, 2) & 1;
      break;
    case 'W':
      wide_ = param(cmd, 2) & 1;
      break;
    case 0x0E:
      wide_line_ = true;
      break;
    case 0x0F:
      condensed_ = true;
      break;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      // The count has its low byte first: 224 and 1 mean 480 columns. The min keeps substr from
      // throwing when the sequence was cut short.
      image(static_cast<unsigned char>(c), 0, param(cmd, 2) + 256 * param(cmd, 3),
            cmd.substr(std::min<std::size_t>(4, cmd.size())));
      break;
    case '@': {
      const int y = y_;
      reset();
      y_ = y;
      break;
    }
    default:
      return false;
  }
  return true;
}

void dot_matrix_printer::epson_escape(unsigned c, std::string_view cmd) {
  switch (c) {
    case 'M':
      cpi_ = 12;
      return;
    case 'P':
      cpi_ = 10;
      return;
    case 'g':
      cpi_ = 15;
      return;
    case '!':
      return master_select(param(cmd, 2));
    case '4':
      italic_ = true;
      return;
    case '5':
      italic_ = false;
      return;
    case 't':
      italic_table_ = param(cmd, 2) == 0;
      return;
    case '6':  // 0x80-0x9F print as characters
      upper_controls_ = false;
      return;
    case '7':  // 0x80-0x9F are control codes
      upper_controls_ = true;
      return;
    case 'j':
      y_ = std::max(0, y_ - number(cmd, 2));
      return;
    case 'l':
      if (number(cmd, 2) * width() < right_) left_ = number(cmd, 2) * width();
      return;
    case 'Q':
      if (number(cmd, 2) * width() > left_) right_ = std::min(carriage, number(cmd, 2) * width());
      return;
    case '$': {
      const int to = left_ + (number(cmd, 2) + 256 * number(cmd, 3)) * 12;  // 1/60 inch
      if (to <= right_) x_ = to;
      return;
    }
    case '\\': {
      const auto d = static_cast<std::int16_t>(param(cmd, 2) + 256 * param(cmd, 3));
      x_ = std::clamp(x_ + d * 6, left_, right_);  // 1/120 inch
      return;
    }
    case '*': {
      const unsigned mode = param(cmd, 2);
      return image(
          '*', static_cast<unsigned char>(mode), param(cmd, 3) + 256 * param(cmd, 4),
          mode < 32 ? cmd.substr(std::min<std::size_t>(5, cmd.size())) : std::string_view());
    }
    case '^':  // nine pins, two bytes a column: the head moves, nothing is drawn
      return image(param(cmd, 2) ? 'L' : 'K', 0, param(cmd, 3) + 256 * param(cmd, 4), {});
    default:
      return;
  }
}

void dot_matrix_printer::proprinter_escape(unsigned c, std::string_view cmd) {
  switch (c) {
    case ':':
      cpi_ = 12;
      return;
    case '4':
      return top_of_form_here();
    case '5':
      auto_lf_ = param(cmd, 2) & 1;
      return;
    case ']':
      y_ = std::max(0, y_ - spacing_);
      return;
    case '%':
      if (param(cmd, 2) == 'G') italic_ = true;
      if (param(cmd, 2) == 'H') italic_ = false;
      return;
    case 'X':
      // Columns count from 1, and the right margin is the far edge of its column: 11 and 70 at 72
      // units give 720 and 5040. A 0 leaves that margin alone. The right one is checked against
      // the new left one.
      if (number(cmd, 2) > 0 && (number(cmd, 2) - 1) * width() < right_)
        left_ = (number(cmd, 2) - 1) * width();
      if (number(cmd, 3) > 0 && number(cmd, 3) * width() > left_)
        right_ = std::min(carriage, number(cmd, 3) * width());
      return;
    case 'R':
      default_htabs_ = true;
      vtabs_.clear();
      // On the Proprinter a vertical tab then feeds one line.
      vstate_ = vtabs_state::cancelled;
      return;
    case '6':
      upper_controls_ = false;
      return;
    case '7':
      upper_controls_ = true;
      return;
    case '^':  // one character from the table of all characters
      // Going straight to put keeps codes such as 0x0A from being obeyed as controls; they print
      // their glyphs.
      return put(to_unicode(charset::pc437, static_cast<unsigned char>(param(cmd, 2))), italic_);
    case '\\':  // so many characters from it
      for (unsigned char b : cmd.substr(std::min<std::size_t>(4, cmd.size())))
        put(to_unicode(charset::pc437, b), italic_);
      return;
    default:
      return;
  }
}

void dot_matrix_printer::master_select(unsigned n) {
  // The byte replaces all of these settings at once, so a clear bit turns its attribute off: 41 (1
  // + 8 + 32) is 12 cpi, emphasized and wide, with the others off.
  cpi_ = n & 1 ? 12 : 10;
  condensed_ = n & 4;
  emphasized_ = n & 8;
  double_strike_ = n & 16;
  wide_ = n & 32;
  italic_ = n & 64;
  underline_ = n & 128;
}

// A bit image prints its columns from the head's place, up to the right
// margin, and moves the head across them, no farther than the margin. Its
// eight pins are 1/72 inch apart, the first at the head's line.
void dot_matrix_printer::image(unsigned char command, unsigned char mode, unsigned columns,
                               std::string_view data) {
  const int w = image_column_width(command, mode);
  const long long to = x_ + static_cast<long long>(columns) * w;
  if (columns) b_.mark();
  // A head at or past the margin draws nothing; past it, the count of fitting columns below would
  // be negative and turn into a huge size_t.
  if (w > 0 && !data.empty() && x_ < right_) {
    // The columns drawn are limited by the bytes present, the count given and the room left: from
    // 5400 to 5760, 30 columns of 12 units fit.
    const std::size_t shown =
        std::min<std::size_t>({data.size(), columns, static_cast<std::size_t>((right_ - x_) / w)});
    std::vector<std::uint8_t> row((shown + 7) / 8);
    // The data comes by columns and image_row takes rows, so each pin's bits are gathered across
    // the columns, the leftmost in bit 7. Pins lie 3 units apart, which is 1/72 inch.
    for (int pin = 0; pin < 8; ++pin) {
      // The row is reused and bits are only ORed in, so the last pin's dots must be cleared.
      std::fill(row.begin(), row.end(), std::uint8_t{0});
      for (std::size_t c = 0; c < shown; ++c)
        if (static_cast<unsigned char>(data[c]) & (0x80u >> pin))
          row[c / 8] |= static_cast<std::uint8_t>(0x80u >> (c % 8));
      b_.image_row(x_ / double(H), (base_ + y_ + 3 * pin) / double(V), w / double(H), 1.0 / 72,
                   shown, row.data());
    }
  }
  // A head already past the right margin, as after ESC Q narrows the line, is not pulled back.
  x_ = static_cast<int>(std::min<long long>(to, std::max(x_, right_)));
}

// The current line becomes the top of form (ESC C, the Proprinter's ESC 4).
void dot_matrix_printer::top_of_form_here() {
  // base_ takes over the distance in y_, so the next character lands at the same height on the
  // sheet. The limit of 100 inches keeps base_ from growing without end when this is repeated on
  // one sheet.
  base_ = std::min(base_ + y_, 100 * V);
  y_ = 0;
}

}  // namespace qv::preview
