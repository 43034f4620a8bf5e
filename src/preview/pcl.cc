// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstring>

#include "preview/pcl_interpreter.h"

namespace qv::preview {

namespace {

// Turns characters, control codes and two-character escapes into cells on a sheet, with a cursor
// kept in centipoints on the logical page. Characters go through print, which draws at the cursor
// and steps it on; line motion goes through feed, which ejects full pages. Margins, spacing and
// cursor are shared with the command and raster code, so a change of paper has to be followed by
// new_page_size and a change of font by font_changed.
constexpr coord dot = units_per_inch / 300;
constexpr double printable_inset = 1.0 / 6;  // 50 dots at 300 dpi

constexpr pcl_paper papers[] = {
    {1, 2175, 3150, 75, 60, 7.25, 10.5},
    {2, 2550, 3300, 75, 60, letter_paper.width, letter_paper.height},
    {3, 2550, 4200, 75, 60, 8.5, 14},
    {26, 2480, 3507, 71, 59, a4_paper.width, a4_paper.height},
};

}  // namespace

const pcl_paper* pcl_paper_by_code(int code) {
  for (const pcl_paper& p : papers)
    if (p.code == code) return &p;
  return nullptr;
}

pcl_interpreter::pcl_interpreter(const paper& loaded, sheet_sink& out)
    : b_(out),
      default_paper_(pcl_paper_by_code(std::strcmp(loaded.name, a4_paper.name) == 0 ? 26 : 2)) {
  reset();
}

// The order matters: font_changed rounds with unit_, and new_page_size places the cursor from
// paper_, orientation_ and vmi_. Nothing is ejected here, so a caller that may have a marked sheet
// ejects it first.
void pcl_interpreter::reset() {
  paper_ = default_paper_;
  orientation_ = 0;
  reg_x_ = reg_y_ = 0;
  vmi_ = units_per_inch / 6;
  unit_ = dot;
  perforation_skip_ = true;
  wrap_ = underline_ = last_was_backspace_ = secondary_active_ = false;
  line_termination_ = 0;
  primary_ = secondary_ = pcl_font{};
  stack_.clear();
  raster_dpi_ = 75;
  raster_mode_ = 0;
  raster_source_width_ = 0;
  raster_active_ = false;
  font_changed();
  new_page_size();
}

void pcl_interpreter::new_page_size() {
  const bool landscape = orientation_ & 1;
  const coord w = (landscape ? paper_->height : paper_->width) * dot;
  const coord h = (landscape ? paper_->width : paper_->height) * dot;
  offset_ = (landscape ? paper_->landscape_offset : paper_->portrait_offset) * dot;
  // Portrait Letter gives 2550 * 24 - 2 * 1800 = 57600, or 8 inches.
  lw_ = w - 2 * offset_;
  ll_ = h;
  const double wi = landscape ? paper_->height_inches : paper_->width_inches;
  const double hi = landscape ? paper_->width_inches : paper_->height_inches;
  b_.set_sheet(wi, hi,
               {printable_inset, printable_inset, wi - printable_inset, hi - printable_inset});
  left_ = 0;
  right_ = lw_;
  top_ = ll_ > half_inch ? half_inch : 0;
  // Portrait Letter is 79200 long, so 3600 at the top and 3600 at the bottom leave 72000, sixty
  // lines of 1200.
  length_ = ll_ - top_ > half_inch ? ll_ - top_ - half_inch : ll_ - top_;
  home();
  moved_ = false;
}

// The HMI follows the font's pitch, rounded to the unit of measure.
void pcl_interpreter::font_changed() {
  const pcl_font& f = active();
  if (f.pitch <= 0) return;
  // Half a unit is added before cutting down, which rounds to the nearest: a pitch of 16.67 gives
  // 431, then 443, then 432 with a unit of 24.
  coord h = static_cast<coord>(units_per_inch / f.pitch) + unit_ / 2;
  hmi_ = h - h % unit_;
}

void pcl_interpreter::set_x(coord x) {
  x_ = std::clamp<coord>(x, 0, lw_);
  moved_ = true;
}

void pcl_interpreter::set_y(coord y) {
  y_ = std::clamp<coord>(y, 0, ll_);
  moved_ = true;
}

void pcl_interpreter::print(char32_t u) {
  const coord w = hmi_;
  // The margin stops only a character that starts at or before it; a cursor already past it prints
  // on towards the page edge. The first character after a backspace is exempt, so one can be
  // overstruck at the margin.
  const bool crosses_margin = x_ <= right_ && x_ + w > right_ && !last_was_backspace_;
  last_was_backspace_ = false;
  if (wrap_) {
    if (crosses_margin || x_ + w > lw_) {
      carriage_return();
      line_feed();
    }
  } else if (x_ >= lw_ || (crosses_margin && right_ < lw_)) {
    // Without wrap a character that starts inside the logical page is
    // printed even when it ends past the page's right edge; one that starts
    // at the edge or past it is dropped, and so is one that would cross a
    // right margin set inside the page.
    if (u != 0 && u != U' ') b_.lost(edge::right);
    return;
  }
  if (u != 0) {
    const pcl_font& f = active();
    cell at{double(offset_ + reg_x_ + x_) / units_per_inch, 0, double(reg_y_ + y_) / units_per_inch,
            double(w) / units_per_inch, f.height / 72.0};
    at.top = at.baseline - 0.75 * at.height;
    at.bold = f.weight >= 1;
    at.italic = (f.style & 3) != 0;
    at.underline = underline_;
    b_.place(u, at);
  }
  // Not clamped as in set_x: a straddling character leaves x_ past lw_, and without wrap the next
  // one is then dropped.
  x_ += w;
  moved_ = true;
}

void pcl_interpreter::carriage_return() { set_x(left_); }

void pcl_interpreter::line_feed() {
  moved_ = true;
  feed(vmi_, perforation_skip_);
}

void pcl_interpreter::form_feed() {
  b_.eject();
  y_ = home_y();
  moved_ = true;
}

// A downward move by lines. It may not end below the limit (the text area
// while perforation skip is on, else the logical page): the page is ejected
// and the move goes on from the first line of the next page, whole lines
// carried over.
void pcl_interpreter::feed(coord dy, bool text_area) {
  const coord limit = text_area ? top_ + length_ : ll_;
  coord y = y_ + dy;
  if (y < 0) y = 0;
  if (y <= limit) {
    y_ = y;
    return;
  }
  coord from = y_;
  for (;;) {
    b_.eject();
    const coord first = text_area ? home_y() : 3 * vmi_ / 4;
    y -= from <= limit ? limit : from;
    from = first;
    if (vmi_ == 0 || y <= vmi_) {
      y_ = first;
      return;
    }
    y = first + ((y - 1) / vmi_) * vmi_;
    if (y <= limit) {
      y_ = y;
      return;
    }
  }
}

void pcl_interpreter::text(unsigned char code) {
  const charset set = active().set;
  if (code == 0x7F) return;
  if (code >= 0x80 && code < 0xA0 && set != charset::pc437 && set != charset::windows1252) return;
  print(to_unicode(set, code));
}

void pcl_interpreter::display(unsigned char code) {
  print(code < 0x20 ? to_unicode(charset::pc437, code) : to_unicode(active().set, code));
  if (code == '\r') {
    carriage_return();
    line_feed();
  }
}

void pcl_interpreter::control(unsigned char code) {
  switch (code) {
    case '\r':
      carriage_return();
      if (line_termination_ & 1) line_feed();
      return;
    case '\n':
      if (line_termination_ & 2) carriage_return();
      return line_feed();
    case '\f':
      if (line_termination_ & 2) carriage_return();
      return form_feed();
    case '\b': {
      coord x = x_ - hmi_;
      // The left margin holds back only a cursor that was at or right of it; one already left of
      // it can go on to the page edge.
      if (x_ >= left_ && x < left_) x = left_;
      set_x(x);
      last_was_backspace_ = true;
      return;
    }
    case '\t': {
      const coord from_margin = x_ - left_, tab = 8 * hmi_;
      // Stops lie every 8 columns from the left margin. With an HMI of 720 and the margin at 0,
      // 7200 goes to 7200 + 5760 - 1440 = 11520.
      coord x = from_margin < 0 || tab <= 0 ? left_ : x_ + tab - from_margin % tab;
      if (x_ <= right_ && x > right_) x = right_;
      return set_x(x);
    }
    case 0x0E:
    case 0x0F:
      secondary_active_ = code == 0x0E;
      return font_changed();
    default:
      return;
  }
}

void pcl_interpreter::escape(char final_char) {
  switch (final_char) {
    case 'E':
      eject_if_marked();
      return reset();
    case '9':
      left_ = 0;
      right_ = lw_;
      return;
    case '=':
      moved_ = true;
      return feed(vmi_ / 2, perforation_skip_);
    default:
      return;
  }
}

}  // namespace qv::preview
