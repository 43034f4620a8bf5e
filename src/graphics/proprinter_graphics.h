// SPDX-License-Identifier: Apache-2.0
// IBM Proprinter bit-image graphics: ESC L, the double density of 120 dots
// an inch across, eight pins of 1/72 inch down. The paper is fed between
// passes by a line spacing of n/216 inch (ESC 3 n) and a line feed, which
// every Proprinter takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/dot_bands.h"

namespace qv::graphics {

inline constexpr int proprinter_dpi_x = 120;
inline constexpr int proprinter_dpi_y = 72;
inline constexpr int proprinter_max_columns = 8 * proprinter_dpi_x;  // an 8-inch line

// ESC L nL nH and the columns, then CR.
void proprinter_pass(const std::uint8_t* columns, std::size_t count, std::string& out);
// ESC 3 n LF, as many as `units` / 216 inch takes (n up to 255).
void proprinter_feed(int units, std::string& out);
inline constexpr dot_language proprinter_language{proprinter_pass, proprinter_feed};

// Before the first page: the form of `length` / 216 inch from the head's
// line (form_length).
void proprinter_job_start(int length, std::string& out);
// After every page: FF, to the next top of form.
void proprinter_page_end(std::string& out);

}  // namespace qv::graphics
