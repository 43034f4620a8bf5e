// SPDX-License-Identifier: Apache-2.0
// The known picture (support/frame_picture.h), gray patches included, as
// the documents clients send: PWG raster and Apple raster in 8-bit gray,
// PNG and JPEG in gray, each one page of 8.5 by 11 inches.
#pragma once

#include <string>

#include "support/frame_picture.h"

namespace qvtest {

// PWG raster pages (sgray_8) at dpi_x by dpi_y, the picture on each.
std::string pwg_picture(int dpi_x, int dpi_y, int pages = 1);
// An Apple raster page (W8) at dpi.
std::string urf_picture(int dpi);
// A PNG and a JPEG (quality 95) of dpi pixels an inch, saying so; the PNG
// in gray, or in colour with the black in navy blue (0, 0, 96).
std::string png_picture(int dpi, bool colour = false);
std::string jpeg_picture(int dpi);

// Any gray image as a PNG or JPEG recording `dpi` pixels an inch, or no
// resolution when dpi is 0. The PNG as 8-bit gray, as RGB (black in navy
// blue, other pixels their gray), or as 1-bit gray (black where a pixel is
// at most half light).
enum class png_pixels { gray_8, rgb, gray_1 };
std::string png_image(const qv::test::gray_image& image, int dpi, png_pixels pixels);
std::string jpeg_image(const qv::test::gray_image& image, int dpi);

}  // namespace qvtest
