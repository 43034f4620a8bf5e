// SPDX-License-Identifier: Apache-2.0
// The typeface the renderer draws every character in: DejaVu Sans Mono
// (Debian's fonts-dejavu-core), in its four styles, found through fontconfig.
#pragma once

#include <cairo.h>

#include <string>

namespace qv::preview {

class monospace_faces {
 public:
  monospace_faces();  // check ok() before use
  ~monospace_faces();
  monospace_faces(const monospace_faces&) = delete;
  monospace_faces& operator=(const monospace_faces&) = delete;

  // Empty when all four faces were found; else what is missing.
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }
  // bold and italic select the style.
  cairo_font_face_t* face(bool bold, bool italic) const {
    return faces_[(bold ? 1 : 0) + (italic ? 2 : 0)];
  }
  // The width of every character, as a fraction of the font size.
  double advance() const { return advance_; }

 private:
  cairo_font_face_t* faces_[4] = {};
  double advance_ = 0.6;
  std::string error_;
};

// Lets cairo and fontconfig free what they keep for the whole run; call once
// at the end, after the last drawing.
void release_font_caches();

}  // namespace qv::preview
