// Drawing the layout model with cairo: a PDF with one page per sheet, its
// text selectable, and PNG images of the sheets.
//
// Every character is drawn in its cell: the monospaced face is stretched so
// that its advance is the cell's pitch and its size the cell's height, in
// the bold face for bold (double strike, emphasis, a heavy stroke weight)
// and the oblique one for italic; underlines are drawn as a bar below the
// baseline. Nothing is drawn outside the sheet's printable area. A blank
// sheet gives a blank page.
#pragma once

#include <string>

#include "preview/sheet_model.h"

namespace qv::preview {

// Writes the PDF to path ("-" for standard output) with this document
// title. Returns an empty text on success, else why it failed.
std::string write_pdf(const layout& l, const std::string& path, const std::string& title);

// Writes one PNG per sheet at dpi dots per inch into dir, named
// <stem>-001.png and on. Returns an empty text on success, else why it failed.
std::string write_pngs(const layout& l, const std::string& dir, const std::string& stem, int dpi);

// The name of the PNG file of sheet `index` (from 0) of `count` sheets.
std::string png_name(const std::string& stem, std::size_t index, std::size_t count);

}  // namespace qv::preview
