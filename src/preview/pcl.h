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
#pragma once

#include <string_view>

#include "preview/sheet_model.h"

namespace qv::preview {

layout interpret_pcl(std::string_view stream, const paper& loaded);

}  // namespace qv::preview
