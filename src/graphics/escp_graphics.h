// SPDX-License-Identifier: Apache-2.0
// Epson ESC/P (9-pin) bit-image graphics: ESC * 1, the double-density mode
// of 120 dots an inch across and eight pins of 1/72 inch down, with ESC J
// feeding the paper n/216 inch between passes. No interleaving: a page is
// printed at 120 x 72 dots an inch, one pass for every band of eight lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/dot_bands.h"

namespace qv::graphics {

inline constexpr int escp_dpi_x = 120;
inline constexpr int escp_dpi_y = 72;
inline constexpr int escp_max_columns = 8 * escp_dpi_x;  // the 8-inch line of a narrow carriage

// ESC * 1 nL nH and the columns, then CR.
void escp_pass(const std::uint8_t* columns, std::size_t count, std::string& out);
// ESC J n, as many as `units` / 216 inch takes (n up to 255).
void escp_feed(int units, std::string& out);
inline constexpr dot_language escp_language{escp_pass, escp_feed};

// Before the first page: ESC @ (the printer's defaults) and the form of
// `length` / 216 inch from the head's line (form_length).
void escp_job_start(int length, std::string& out);
// After every page: FF, to the next top of form.
void escp_page_end(std::string& out);

}  // namespace qv::graphics
