// SPDX-License-Identifier: Apache-2.0
// A sheet's image as a PNG file: the ink's coverage of each pixel (0 for
// paper, 255 for full ink, as cairo draws into an A8 surface) written as
// gray, paper white. A sheet with no pixel between paper and full ink is
// written with one bit a pixel, any other with eight; zlib's fastest level
// compresses it, each row filtered by its left neighbour (text on white
// compresses almost as well so, in a fraction of the time).
#pragma once

#include <cstddef>
#include <string>

namespace qv::preview {

// Where the PNG's bytes go: returns false when they could not be written.
using png_sink = bool (*)(void* context, const unsigned char* data, std::size_t length);

// Writes the width x height coverage image at `coverage` (rows `stride`
// bytes apart), of `dpi` pixels an inch (told in the file), to `sink`.
// Returns an empty text on success, else why it failed (libpng's message,
// or "write error" when the sink refused).
std::string write_coverage_png(const unsigned char* coverage, int width, int height, int stride,
                               int dpi, png_sink sink, void* context);

// True when every pixel is 0 or 255.
bool coverage_is_bilevel(const unsigned char* coverage, int width, int height, int stride);

}  // namespace qv::preview
