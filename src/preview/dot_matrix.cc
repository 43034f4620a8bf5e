// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cmath>

#include "preview/charsets.h"
#include "preview/dot_matrix_printer.h"
#include "preview/escp_commands.h"

namespace qv::preview {

namespace {

constexpr double cell_height = 9.0 / 72;    // the nine pins of the head
constexpr double baseline_drop = 7.0 / 72;  // capitals stand on the seventh pin

}  // namespace

dot_matrix_printer::dot_matrix_printer(family fam, const paper& loaded, sheet_sink& out)
    : fam_(fam), b_(out) {
  b_.set_sheet(loaded.width, loaded.height, {0, 0, loaded.width, loaded.height});
  // An 11-inch sheet gives 2376 units. This must come before reset(), which copies it into form_.
  power_on_form_ = static_cast<int>(std::lround(loaded.height * V));
  reset();
}

void dot_matrix_printer::feed(std::string_view s) {
  std::size_t i = 0;
  if (!held_.empty()) {
    // Until the sequence's first five bytes are known its length may still
    // shrink (ESC C n), so those come one at a time.
    for (std::size_t need; i < s.size() && (need = escape_extent(fam_, held_, 0)) > held_.size();) {
      // Once five bytes are held the length is settled, and the rest is taken in one piece, as far
      // as this input reaches.
      const std::size_t take = held_.size() < 5 ? 1 : std::min(need - held_.size(), s.size() - i);
      held_.append(s.substr(i, take));
      i += take;
    }
    // The input ran out inside the sequence; all of it is now in held_.
    if (escape_extent(fam_, held_, 0) > held_.size()) return;
    escape(held_);
    held_.clear();
  }
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0x1B) {
      const std::size_t n = escape_extent(fam_, s, i);
      // The sequence runs past this piece, so its start is kept and nothing of it is obeyed yet.
      if (n > s.size() - i) {
        held_.assign(s.substr(i));
        return;
      }
      escape(s.substr(i, n));
      i += n;
    } else {
      byte(c);
      ++i;
    }
  }
}

void dot_matrix_printer::finish() {
  // Bytes the sequence lacks read as 0 in param, and a lone ESC is dropped by escape.
  if (!held_.empty()) escape(held_);
  held_.clear();
  b_.finish();
}

// y_ and base_ are left alone, so ESC @, which also comes here, does not move the paper.
void dot_matrix_printer::reset() {
  spacing_ = variable_ = 36;
  form_ = power_on_form_;
  skip_ = 0;
  vtabs_.clear();
  vstate_ = vtabs_state::never_set;
  htabs_.clear();
  default_htabs_ = true;
  left_ = x_ = 0;
  right_ = carriage;
  cpi_ = 10;
  condensed_ = wide_ = wide_line_ = false;
  double_strike_ = emphasized_ = underline_ = italic_ = false;
  auto_lf_ = italic_table_ = false;
  upper_controls_ = false;
}

int dot_matrix_printer::width() const {
  // These are 720 / cpi: 72 units at 10 cpi, 60 at 12, 48 at 15. Condensed print narrows the first
  // two to 42 and 36 and leaves 15 cpi as it is. The two wide modes together still only double the
  // width.
  int w = cpi_ == 12 ? 60 : cpi_ == 15 ? 48 : 72;
  if (condensed_ && cpi_ != 15) w = cpi_ == 12 ? 36 : 42;
  return wide_ || wide_line_ ? 2 * w : w;
}

void dot_matrix_printer::new_sheet() {
  b_.eject();
  base_ = 0;
}

void dot_matrix_printer::next_form() {
  new_sheet();
  y_ = 0;
}

void dot_matrix_printer::advance(int dy) {
  y_ += dy;
  // With a form of 2376 and a skip of 216, reaching 2160 goes straight to the top of the next
  // form, and the distance left over is dropped. A skip as long as the form or longer is ignored.
  if (skip_ > 0 && skip_ < form_ && y_ >= form_ - skip_) return next_form();
  // Without a skip the distance left over carries on: 2360 + 36 lands at 20 on the next sheet. A
  // short form can be crossed several times, with a sheet put out for each crossing.
  while (form_ > 0 && y_ >= form_) {
    y_ -= form_;
    new_sheet();
  }
}

void dot_matrix_printer::line_feed() {
  x_ = left_;
  wide_line_ = false;
  advance(spacing_);
}

void dot_matrix_printer::vertical_tab() {
  x_ = left_;
  wide_line_ = false;
  if (vstate_ == vtabs_state::cancelled && !proprinter()) return;  // a carriage return
  if (vstate_ != vtabs_state::set) return advance(spacing_);
  // upper_bound finds a stop strictly below the current line, so a tab given on a stop moves to
  // the next one. It relies on vtabs_ being in order.
  const auto stop = std::upper_bound(vtabs_.begin(), vtabs_.end(), y_);
  const int limit = skip_ > 0 && skip_ < form_ ? form_ - skip_ : form_;
  if (stop != vtabs_.end() && *stop < limit) {
    y_ = *stop;
    return;
  }
  // With no stop left before the skip or the end of the form, the Proprinter feeds one line and
  // ESC/P goes to the next form.
  if (proprinter()) return advance(spacing_);
  next_form();
}

void dot_matrix_printer::horizontal_tab() {
  int to = -1;
  if (default_htabs_) {
    const int step = 8 * width();
    // The default stops lie every eight columns from the left margin at the current width: at 72
    // units a column, a head at 600 goes to 1152.
    to = left_ + ((x_ - left_) / step + 1) * step;
  } else {
    for (int t : htabs_)
      if (left_ + t > x_) {
        to = left_ + t;
        break;
      }
  }
  // Without a stop ahead, or with one past the right margin, the head stays where it is.
  if (to >= 0 && to <= right_) x_ = to;
}

void dot_matrix_printer::put(char32_t u, bool italic) {
  const int w = width();
  // A line may fill the margin exactly: 80 characters of 72 units make 5760. The wrap waits for
  // the 81st, so a line end after the 80th adds no blank line.
  if (x_ + w > right_) line_feed();  // the printer wraps at the right margin
  cell at{x_ / double(H), (base_ + y_) / double(V), 0, w / double(H), cell_height};
  at.baseline = at.top + baseline_drop;
  at.bold = double_strike_ || emphasized_;
  at.italic = italic;
  at.underline = underline_;
  // A code without a glyph still takes up its width.
  if (u) b_.place(u, at);
  x_ += w;
}

void dot_matrix_printer::print(unsigned char c) {
  if (c >= 0x80 && c < 0xA0 && (italic_table_ || upper_controls_)) return;
  // The upper half repeats the lower in italics: 0xC1 prints an italic 0x41, "A".
  if (italic_table_ && c >= 0xA0) return put(c - 0x80, true);
  put(to_unicode(charset::pc437, c), italic_);
}

void dot_matrix_printer::byte(unsigned char c) {
  switch (c) {
    case 0x08:
      x_ = std::max(left_, x_ - width());
      return;
    case 0x09:
      return horizontal_tab();
    case 0x0A:
      return line_feed();
    case 0x0B:
      return vertical_tab();
    case 0x0C:
      x_ = left_;
      wide_line_ = false;
      return next_form();
    case 0x0D:
      x_ = left_;
      if (proprinter()) wide_line_ = false;
      if (auto_lf_) line_feed();
      return;
    case 0x0E:
      wide_line_ = true;
      return;
    case 0x0F:
      condensed_ = true;
      return;
    case 0x12:
      condensed_ = false;
      // On the Proprinter this code also ends the 12 cpi of ESC :.
      if (proprinter()) cpi_ = 10;
      return;
    case 0x14:
      wide_line_ = false;
      return;
    default:
      // Other control codes are ignored without moving the head. ESC does not get here, since feed
      // takes it out first.
      if (c < 0x20 || c == 0x7F) return;
      print(c);
  }
}

}  // namespace qv::preview
