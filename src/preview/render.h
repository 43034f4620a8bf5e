// SPDX-License-Identifier: Apache-2.0
// Drawing the layout model with cairo: a PDF with one page per sheet, its
// text selectable, and PNG images of the sheets.
//
// Every character is drawn in its cell: the monospaced face is stretched so
// that its advance is the cell's pitch and its size the cell's height, in
// the bold face for bold (double strike, emphasis, a heavy stroke weight)
// and the oblique one for italic; underlines are drawn as a bar below the
// baseline. Nothing is drawn outside the sheet's printable area. A blank
// sheet gives a blank page. In the PDF a sheet's bit images are gathered
// onto one image per grid of dots (page_dots.h) and each is drawn as a
// 1-bit stencil, compressed once. Sheets are drawn one at a time as they come,
// and nothing of a sheet is kept once it is drawn.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "preview/sheet_model.h"

namespace qv::preview {

class monospace_faces;

// A PDF written page by page, to path ("-" for standard output) with this
// document title.
class pdf_writer {
 public:
  pdf_writer(const std::string& path, const std::string& title);
  ~pdf_writer();
  pdf_writer(const pdf_writer&) = delete;
  pdf_writer& operator=(const pdf_writer&) = delete;
  // Empty while all is well, else why the PDF cannot be written.
  const std::string& error() const;
  // Draws the sheet as the next page.
  void add(const sheet& s);
  std::size_t pages() const;
  // Ends the PDF; an empty text on success, else why it failed. A PDF with
  // no page yet gets one blank page of the given paper.
  std::string close(const paper& blank);

 private:
  struct state;
  std::unique_ptr<state> s_;
};

// PNG images of sheets, one file per sheet, at dpi dots per inch in dir,
// named <stem>-001.png and on (at least three digits).
class png_writer {
 public:
  png_writer(const std::string& dir, const std::string& stem, int dpi);
  ~png_writer();
  png_writer(const png_writer&) = delete;
  png_writer& operator=(const png_writer&) = delete;
  // Writes the next image; an empty text on success, else why it failed.
  std::string add(const sheet& s);

 private:
  struct state;
  std::unique_ptr<state> s_;
};

// The name of the PNG file of sheet `index` (from 0).
std::string png_name(const std::string& stem, std::size_t index);

}  // namespace qv::preview
