// SPDX-License-Identifier: Apache-2.0
// The shape of the dot-matrix printers' escape sequences: how many bytes each
// one takes, as the Epson ESC/P (9-pin) and IBM Proprinter command sets give
// them, so that an interpreter stays in step over sequences it does not obey.
#pragma once

#include <cstddef>
#include <string_view>

#include "preview/sheet_model.h"

namespace qv::preview {

// The number of bytes of the sequence that starts with the ESC at s[pos]:
// the ESC, the command byte, its parameters and any data it carries. Lists
// (ESC B, ESC D) end with NUL, with a value not above the one before, or
// after the most values the printer takes; counted data (bit images,
// downloads, the Proprinter's ESC \) takes the count its two bytes give.
// Never more than is left of s; at least 1 when pos is inside s.
std::size_t escape_length(family fam, std::string_view s, std::size_t pos);

// The same length before it is cut to what s holds: more than is left of s
// when s ends inside the sequence, so that a reader fed in pieces knows to
// wait for more bytes. It is exact once s holds the first five bytes of the
// sequence (where every command byte, count and list start lies) and grows
// by at most one byte at a time over a list.
std::size_t escape_extent(family fam, std::string_view s, std::size_t pos);

// The horizontal motion of a bit image, in 1/720 inch per column, for the
// bit-image commands ESC K, L, Y, Z and ESC * m; 0 for other commands.
int image_column_width(unsigned char command, unsigned char mode);

}  // namespace qv::preview
