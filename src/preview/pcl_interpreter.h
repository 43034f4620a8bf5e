// SPDX-License-Identifier: Apache-2.0
// The interpreter of HP PCL 5 streams, as a LaserJet obeys them.
//
// The geometry is PCL's own. The logical page lies on the physical page with
// the offsets of the PCL 5 reference (for portrait Letter 75 dots at 300 dpi,
// 0.25 inch, in from the left edge; for A4 71 dots), as long as the page and
// as wide as the page less both offsets. Horizontal positions count from the
// logical page's left edge; vertical ones from the top margin, half an inch
// below the top of the page by default, and the first line's baseline lies
// 3/4 of the line spacing (VMI) below the top margin. Unless end-of-line
// wrap is on, a character that starts at or past the logical page's right
// edge is dropped, and so is one that would cross a right margin set inside
// the page; one that starts inside the page and straddles its right edge is
// printed, as the printer prints it (with wrap on, it goes to the next line); a line feed below the
// text area (the top margin plus the text length, half an inch above the bottom by default) ejects
// the page while perforation skip is on; cursor moves beyond the logical page stop at its edge.
// Only what lies on the printable area, 1/6 inch in from each edge of the paper, reaches the paper.
// A form feed always ejects a sheet; a reset ejects it only when something was printed on it.
//
// The state of a PCL 5 printer and the operations its commands share: the
// cursor, margins, motion indexes and fonts, all in centipoints (1/7200
// inch) on the logical page. Used by pcl.cc (text, control codes, motion)
// and pcl_commands.cc (the parameterised commands).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "preview/charsets.h"
#include "preview/pcl_syntax.h"
#include "preview/sheet_model.h"

namespace qv::preview {

using coord = std::int64_t;  // centipoints

inline constexpr coord units_per_inch = 7200;
inline constexpr coord half_inch = units_per_inch / 2;

// A paper size as PCL knows it: its code, its size and the logical page's
// offsets from its edges in 300 dpi dots, and its true size in inches.
struct pcl_paper {
  int code;
  int width, height, portrait_offset, landscape_offset;  // dots
  double width_inches, height_inches;
};

// The paper of a page size code (1 executive, 2 letter, 3 legal, 26 A4), or null.
const pcl_paper* pcl_paper_by_code(int code);

struct pcl_font {
  double pitch = 10;    // characters per inch
  double height = 12;   // points
  int spacing = 0;      // 0 fixed, 1 proportional
  int style = 0;        // 1 is italic
  int weight = 0;       // stroke weight, 3 is bold
  int typeface = 4099;  // Courier
  charset set = charset::roman8;
};

class pcl_interpreter : public pcl_handler {
 public:
  pcl_interpreter(const paper& loaded, sheet_sink& out);
  void finish() { b_.finish(); }

  void text(unsigned char code) override;
  void control(unsigned char code) override;
  void escape(char final_char) override;
  void command(const pcl_command& c) override;
  void display(unsigned char code) override;

 private:
  // pcl.cc
  void reset();
  void new_page_size();
  void print(char32_t u);
  void carriage_return();
  void line_feed();
  void form_feed();
  void feed(coord dy, bool text_area);
  void set_x(coord x);
  void set_y(coord y);
  coord home_y() const { return top_ + 3 * vmi_ / 4; }
  void home() {
    x_ = left_;
    y_ = home_y();
  }
  bool at_home() const { return x_ == left_ && y_ == home_y(); }
  void eject_if_marked() {
    if (b_.marked()) b_.eject();
  }
  pcl_font& active() { return secondary_active_ ? secondary_ : primary_; }
  void font_changed();

  // pcl_commands.cc
  void page_command(const pcl_command& c);
  void cursor_command(const pcl_command& c);
  void font_command(const pcl_command& c, pcl_font& f);
  void symbol_set(const pcl_command& c, pcl_font& f);

  // pcl_raster.cc
  void raster_command(const pcl_command& c);
  void start_raster(bool at_cursor);
  void raster_row(std::string_view data);

  sheet_builder b_;
  const pcl_paper* default_paper_;  // the paper loaded
  const pcl_paper* paper_;          // the paper selected
  int orientation_ = 0;
  coord offset_ = 0, lw_ = 0, ll_ = 0;  // logical page on the sheet
  coord reg_x_ = 0, reg_y_ = 0;         // registration offsets
  coord top_ = 0, length_ = 0, left_ = 0, right_ = 0;
  coord x_ = 0, y_ = 0;
  coord hmi_ = 720, vmi_ = 1200, unit_ = 24;
  bool perforation_skip_ = true, wrap_ = false, underline_ = false;
  bool last_was_backspace_ = false, moved_ = false, secondary_active_ = false;
  int line_termination_ = 0;
  pcl_font primary_, secondary_;
  std::vector<std::pair<coord, coord>> stack_;

  // Raster graphics: the resolution, the compression, and while a picture
  // is being sent, its left edge, the next row's top and the seed row.
  int raster_dpi_ = 75, raster_mode_ = 0;
  coord raster_source_width_ = 0;  // dots, 0 when not set
  bool raster_active_ = false;
  coord raster_left_ = 0, raster_y_ = 0;
  std::vector<std::uint8_t> seed_, row_;
};

}  // namespace qv::preview
