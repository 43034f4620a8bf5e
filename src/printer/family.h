// SPDX-License-Identifier: Apache-2.0
// The printer families as data: everything that differs between them, in
// one record each. Layout, character conversion, the console, the preview
// and the printer application's drivers ask the record; none of them
// compares families.
//
// The table's order is the families' code order (Epson 0, HP LaserJet 1,
// IBM Proprinter 2); the preview and the formatter share it and the names.
// Tables of other rooms that are kept by the family (the bit-image
// graphics, graphics/raster_language.h) follow the same order and assert
// it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

enum class family_id : int16_t { epson = 0, hp = 1, ibm = 2 };
inline constexpr int family_count = 3;

// The one-byte character set a family prints UTF-8 input in.
enum class charset_id { cp437, roman8 };

// The command set of a family's byte stream, as the preview reads it.
enum class printer_language { escp, proprinter, pcl };

// The control strings of a run: the set-up, sent once, and the page
// strings, sent on every page. Each is NUL-free but for the set-up's one
// NUL, so lengths are kept.
struct family_bytes {
  char setup[64];
  size_t setup_length;
  char page_start[30];        // top of every page, NUL-terminated
  char fresh_page_start[30];  // top of a page on a fresh sheet
  char body_start[30];        // after the header block
  char page_end[30];          // before the footer line
};

// Where a family's pages stand on the sheet, in inches from the sheet's top
// and left edges, as the printer puts them with the family's bytes. A line
// stands at the top of its print line on the dot-matrix printers, at its
// baseline in PCL.
struct page_geometry {
  double header;    // the header's first line
  double body_top;  // the first body line
  double footer;    // the footer line
  double left;      // column 1 of every line, on Letter paper
  double pitch;     // characters per inch
};

// What a family's printer cannot reach of a sheet, in points (1/72 inch)
// from each edge.
struct unprinted_margins {
  double left, right, top, bottom;
};

struct printer_family {
  family_id id;
  const char* name;           // as the preview's command line spells it
  const char* name_line;      // written to the console, "\n" ending it
  int16_t line_width;         // columns by which header and footer text stand
  int ruler_columns;          // characters of the ruler printed
  bool double_strike_header;  // ESC G before the header block, ESC H after
  bool fresh_sheet_skips_ff;  // a page on a fresh sheet starts without FF
  charset_id charset;
  // The commands that make the printer print the bytes of `charset` that
  // are above 127 as that set's characters, whatever its panel chose: sent
  // once a run, before the first such byte of converted text (pages/
  // layout.h); "" when the set-up already selects the set.
  const char* charset_select;
  // Fills `out` for `lines_per_page` (>= 8) body lines a page.
  void (*build)(int lines_per_page, family_bytes* out);
  page_geometry geometry;
  printer_language language;  // the grammar of its stream

  // The printer application's driver of the family.
  const char* driver_name;         // "quivan_" and the family's name
  const char* driver_description;  // its make and model, as PAPPL lists it
  const char* native_format;       // the MIME type of its byte stream
  const char* device_id;           // the IEEE 1284 device ID the driver gives
  // The command sets of an IEEE 1284 device ID that speak the family's
  // language, each a whole token of the ID's CMD list; nullptr ends them.
  const char* const* command_sets;
  const char* default_media;  // PWG name of the paper it is loaded with
  bool tractor_feed;          // fanfold paper on a tractor, else sheets from a tray
  bool panel_display;         // identifies by a message on its panel, else by its bell
  int pages_per_minute;
  // The sheet's unprinted edges on Letter and on A4 (the dot-matrix
  // carriage's 8-inch line; the LaserJet's logical page and the top and
  // bottom it cannot reach). cups/quivan.drv's HWMargins repeat them.
  unprinted_margins letter_margins;
  unprinted_margins a4_margins;
};

extern const printer_family families[family_count];

inline const printer_family& family_of(family_id id) { return families[static_cast<int>(id)]; }

// The family a QV_PRINTER value chooses by its first letter, either case:
// H the HP LaserJet, P the IBM Proprinter, anything else (also no value)
// Epson.
const printer_family& family_for_choice(const char* value);

// The family named `name` ("epson", "ibm", "hp"), or nullptr.
const printer_family* family_by_name(const char* name);

// The margins of the larger of Letter and A4 on each side, as one value
// for left and right and one for top and bottom, in hundredths of a
// millimetre rounded up: what the family reaches on either sheet.
struct even_margins {
  int left_right, bottom_top;
};
even_margins even_margins_of(const printer_family& family);

// The ESC 3 parameter for `lines_per_page` (>= 8): 2106 / lines, held within
// the one usable byte 1..255.
uint8_t dot_matrix_spacing(int lines_per_page);
// The HP LaserJet's vertical motion index in 1/48 inch: 456 / lines, held at
// 1 when that is 0.
int laserjet_motion_index(int lines_per_page);

}  // namespace qv
