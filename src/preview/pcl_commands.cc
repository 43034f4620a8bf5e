// SPDX-License-Identifier: Apache-2.0
// The parameterised PCL commands: page control, cursor positioning, fonts.
#include <cmath>
#include <cstring>

#include "preview/pcl_interpreter.h"

namespace qv::preview {

namespace {

// The whole-number magnitude of a value, as PCL reads unsigned parameters.
coord whole(const pcl_command& c) { return static_cast<coord>(std::fabs(c.value)); }

// Rounds to the nearest centipoint. Callers pass 10 for decipoints, so 720 of them make 7200, one
// inch.
coord scaled(const pcl_command& c, double per) {
  return static_cast<coord>(std::lround(c.value * per));
}

}  // namespace

void pcl_interpreter::command(const pcl_command& c) {
  switch (c.introducer) {
    case '&':
      if (c.group == 'l') return page_command(c);
      return cursor_command(c);
    case '(':
    case ')': {
      pcl_font& f = c.introducer == '(' ? primary_ : secondary_;
      if (c.group == 's')
        font_command(c, f);
      else if (c.group == 0)
        symbol_set(c, f);
      // Recomputing the HMI discards one set by ESC &k#H. A change to the font not in use waits
      // for the shift code that selects it.
      if (&f == &active()) font_changed();
      return;
    }
    case '*':
      if (c.group == 'p' && c.parameter == 'X') {
        const coord d = static_cast<coord>(std::floor(c.value)) * unit_;
        return set_x(c.is_signed ? x_ + d : d);
      }
      if (c.group == 'p' && c.parameter == 'Y') {
        const coord d = static_cast<coord>(std::floor(c.value)) * unit_;
        // An unsigned position counts from the top margin, a signed one from the cursor; both stop
        // at the page's edges instead of ejecting.
        return set_y(c.is_signed ? y_ + d : top_ + d);
      }
      if (c.group == 't' || c.group == 'r' || c.group == 'b') return raster_command(c);
      if (c.group == 'c' && c.parameter == 'P') b_.mark();
      return;
    case '%':
      if (c.parameter == 'X' && c.value == -12345) {
        eject_if_marked();
        return reset();
      }
      if (c.parameter == 'B') b_.mark();  // HP-GL/2 draws on the page
      return;
    default:
      return;
  }
}

void pcl_interpreter::page_command(const pcl_command& c) {
  switch (c.parameter) {
    case 'O': {
      const int o = static_cast<int>(whole(c));
      // Selecting the current orientation again does nothing, so margins and a page in progress
      // survive it.
      if (o > 3 || o == orientation_) return;
      eject_if_marked();
      orientation_ = o;
      new_page_size();
      vmi_ = units_per_inch / 6;
      font_changed();
      // new_page_size has already homed the cursor, but with the old line spacing; the first line
      // moves with vmi_.
      return home();
    }
    case 'A': {
      // The page is ejected and the cursor homed even when the code is unknown and the paper stays
      // as it was.
      eject_if_marked();
      home();
      if (const pcl_paper* p = pcl_paper_by_code(static_cast<int>(whole(c)))) {
        paper_ = p;
        new_page_size();
      }
      return;
    }
    case 'E': {
      const coord t = whole(c) * vmi_;
      if (vmi_ == 0 || t > ll_) return;
      // Kept as a distance, not a line count: 3 lines at 1200 give 3600, and a later change of
      // spacing leaves the margin there.
      top_ = t;
      length_ = ll_ - t > half_inch ? ll_ - t - half_inch : ll_ - t;
      // The cursor follows the new margin only on a page with no marks and no cursor motion yet.
      if (!b_.marked() && !moved_) y_ = home_y();
      return;
    }
    case 'F': {
      coord len = whole(c) * vmi_;
      if (len == 0) {
        len = ll_ - top_ - half_inch;
        // When less than half an inch is left under the top margin, the text area takes all of it.
        if (len < 0) len += half_inch;
      }
      if (len >= 0 && top_ + len <= ll_) length_ = len;
      return;
    }
    case 'L':
      if (whole(c) <= 1) perforation_skip_ = whole(c) == 1;
      return;
    case 'C': {
      // Asked before vmi_ changes, because home_y depends on it. A cursor still on the first line
      // moves with that line; any other stays where it is.
      const bool home_before = at_home();
      // The value is in 1/48 inch: 8 gives 8 * 150 = 1200, six lines an inch.
      const coord v = static_cast<coord>(std::lround(std::fabs(c.value) * units_per_inch / 48));
      if (v <= ll_) vmi_ = v;
      if (home_before) home();
      return;
    }
    case 'D': {
      const bool home_before = at_home();
      coord lpi = whole(c);
      if (lpi == 0) lpi = 12;
      // Only divisors of 48 are taken: 6 gives 1200, while 5 is ignored.
      if (lpi <= 48 && 48 % lpi == 0) vmi_ = units_per_inch / lpi;
      if (home_before) home();
      return;
    }
    case 'U':
      // Registration shifts what is drawn, not the cursor or its limits, and lasts through changes
      // of paper until a reset.
      reg_x_ = scaled(c, 10);
      return;
    case 'Z':
      reg_y_ = scaled(c, 10);
      return;
    case 'H':
    case 'M':
      eject_if_marked();
      return home();
    default:
      return;
  }
}

void pcl_interpreter::cursor_command(const pcl_command& c) {
  // The parser has already made the parameter a capital. With no group character the key is an
  // empty string and matches nothing below.
  const char key[3] = {c.group, c.parameter, 0};
  if (!std::strcmp(key, "aL")) {
    const coord m = whole(c) * hmi_;
    if (m >= right_) return;
    left_ = m;
    if (x_ < m) set_x(m);
  } else if (!std::strcmp(key, "aM")) {
    // The margin is the right edge of the named column, hence the 1: column 79 at an HMI of 720
    // gives 57600, the full width of portrait Letter.
    coord m = (whole(c) + 1) * hmi_;
    if (m > lw_) m = lw_;
    if (m <= left_) return;
    right_ = m;
    if (x_ > m) set_x(m);
  } else if (!std::strcmp(key, "aC") || !std::strcmp(key, "aH")) {
    const coord d = key[1] == 'C' ? static_cast<coord>(c.value * double(hmi_)) : scaled(c, 10);
    set_x(c.is_signed ? x_ + d : d);
  } else if (!std::strcmp(key, "aV")) {
    const coord d = scaled(c, 10);
    set_y(c.is_signed ? y_ + d : top_ + d);
  } else if (!std::strcmp(key, "aR")) {
    const coord d = static_cast<coord>(c.value * double(vmi_));
    moved_ = true;
    // Only a downward relative move can eject, and its limit is the logical page whether or not
    // perforation skip is on. Row 0 of an absolute move is the first line, not the top margin.
    if (c.is_signed && d > 0)
      feed(d, false);
    else
      set_y(c.is_signed ? y_ + d : home_y() + d);
  } else if (!std::strcmp(key, "kH")) {
    // The value is in 1/120 inch, so 12 gives 720. It is not rounded to the unit of measure.
    hmi_ = static_cast<coord>(std::lround(std::fabs(c.value) * 60));
  } else if (!std::strcmp(key, "kS")) {
    const coord m = whole(c);
    if (m == 0 || m == 2 || m == 4) active().pitch = m == 0 ? 10 : m == 2 ? 16.67 : 12;
    font_changed();
  } else if (!std::strcmp(key, "kG")) {
    if (whole(c) <= 3) line_termination_ = static_cast<int>(whole(c));
  } else if (!std::strcmp(key, "dD")) {
    underline_ = true;
  } else if (!std::strcmp(key, "d@")) {
    underline_ = false;
  } else if (!std::strcmp(key, "sC")) {
    if (whole(c) <= 1) wrap_ = whole(c) == 0;
  } else if (!std::strcmp(key, "fS")) {
    // Only a reset empties the stack, so a position may outlive its paper; set_x and set_y fit it
    // to the current page when it is popped.
    if (whole(c) == 0 && stack_.size() < 20) stack_.emplace_back(x_, y_);
    if (whole(c) == 1 && !stack_.empty()) {
      set_x(stack_.back().first);
      set_y(stack_.back().second);
      stack_.pop_back();
    }
  } else if (!std::strcmp(key, "pX")) {
    // These bytes are printed and never obeyed: unlike in display, a carriage return here does not
    // move to a new line.
    for (unsigned char b : c.data)
      print(b < 0x20 ? to_unicode(charset::pc437, b) : to_unicode(active().set, b));
  } else if (!std::strcmp(key, "uD")) {
    // A value of 300 gives 24. The upper bound keeps the unit at 1 or more, since font_changed
    // takes a remainder by it. The HMI keeps its old rounding until the font next changes.
    if (whole(c) > 0 && whole(c) <= units_per_inch) unit_ = units_per_inch / whole(c);
  }
}

void pcl_interpreter::font_command(const pcl_command& c, pcl_font& f) {
  switch (c.parameter) {
    case 'P':
      f.spacing = static_cast<int>(whole(c));
      return;
    case 'H':
      if (c.value > 0) f.pitch = c.value;
      return;
    case 'V':
      if (c.value > 0) f.height = c.value;
      return;
    case 'S':
      f.style = static_cast<int>(whole(c));
      return;
    case 'B':
      // The sign is kept, unlike in the other fields: a negative weight is not bold to print.
      f.weight = static_cast<int>(c.value);
      return;
    case 'T':
      f.typeface = static_cast<int>(whole(c));
      return;
    default:
      return;  // W: a font download, already skipped
  }
}

void pcl_interpreter::symbol_set(const pcl_command& c, pcl_font& f) {
  const coord n = whole(c);
  switch (c.parameter) {
    case '@':  // the default font, symbol set or both
      if (n == 1 || n == 3) {
        // The assignment below would overwrite the symbol set, and value 1 has to keep it.
        const charset set = f.set;
        f = pcl_font{};
        f.set = set;
      }
      if (n == 0 || n == 3) f.set = charset::roman8;
      return;
    case 'U':
      if (n == 0)
        f.set = charset::ascii;
      else if (n == 8)
        f.set = charset::roman8;
      else if (n == 10 || n == 11)
        f.set = charset::pc437;
      else if (n == 19)
        f.set = charset::windows1252;
      // A number not listed leaves the symbol set unchanged.
      return;
    case 'N':
      if (n == 0) f.set = charset::latin1;
      return;
    default:
      return;  // X selects a downloaded font by number
  }
}

}  // namespace qv::preview
