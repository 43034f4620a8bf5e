// SPDX-License-Identifier: Apache-2.0
// The interpreter of the dot-matrix families: Epson ESC/P (9-pin) and the
// IBM Proprinter, as the printers obey their command sets.
//
// The paper is loaded with the top of form at the top edge of the sheet and
// the left-most column at its left edge; each form (page length, 11 inches
// unless the stream sets another, the sheet's height at power-on) is put on
// a sheet of its own, and every form feed puts out a sheet, even a blank one.
// Positions are kept as the printers keep them: vertically in 1/216 inch,
// horizontally in 1/720 inch. A character's cell is the height of the nine
// pins (1/8 inch) with its top at the print position and the baseline 7/72
// inch below it; lines that pass the 8-inch carriage wrap, as the printers
// wrap them at the right margin.
#pragma once

#include <string_view>

#include "preview/sheet_model.h"

namespace qv::preview {

// fam is family::epson or family::ibm.
layout interpret_dot_matrix(std::string_view stream, family fam, const paper& loaded);

}  // namespace qv::preview
