// SPDX-License-Identifier: Apache-2.0
// The known picture (support/frame_picture.h), gray patches included, as
// the documents clients send: PWG raster and Apple raster in 8-bit gray,
// PNG and JPEG in gray (the JPEG baseline or progressive), each one page
// of 8.5 by 11 inches.
#pragma once

#include <cups/raster.h>

#include <cstddef>
#include <string>

#include "support/frame_picture.h"

namespace qvtest {

// PWG raster pages (sgray_8) at dpi_x by dpi_y, the picture on each.
std::string pwg_picture(int dpi_x, int dpi_y, int pages = 1);
// The picture as a PWG raster page at dpi of another pixel type, as
// cupsRasterInitPWGHeader names them ("black_1", "sgray_1", "black_8",
// "sgray_8"): a pixel is dark when it is at most half light.
std::string pwg_picture_typed(const char* type, int dpi);
// A raster document that says of itself what the test wants: `pages` pages
// under `header`, of which `lines` white lines each are written (all the
// header's when negative); Apple raster when `apple`, else PWG.
std::string raster_document(const cups_page_header2_t& header, int pages, long lines,
                            bool apple = false);
// An Apple raster page (W8) at dpi.
std::string urf_picture(int dpi);
// A PNG and a JPEG (quality 95) of dpi pixels an inch, saying so; the PNG
// in gray, or in colour with the black in navy blue (0, 0, 96).
std::string png_picture(int dpi, bool colour = false);
std::string jpeg_picture(int dpi, bool progressive = false);

// Any gray image as a PNG or JPEG recording `dpi` pixels an inch, or no
// resolution when dpi is 0. The PNG as 8-bit gray, as RGB (black in navy
// blue, other pixels their gray), or as 1-bit gray (black where a pixel is
// at most half light).
enum class png_pixels { gray_8, rgb, gray_1 };
std::string png_image(const qv::test::gray_image& image, int dpi, png_pixels pixels);
std::string jpeg_image(const qv::test::gray_image& image, int dpi, bool progressive = false);

// A PNG of width x height RGBA pixels, all transparent (the rows compress
// to almost nothing: 16384 square takes a megabyte); an interlaced one
// only declares the size, its rows those of a small image.
std::string transparent_png(std::size_t width, std::size_t height, bool interlaced);
// A progressive JPEG whose header declares width x height, its scans those
// of a small image.
std::string progressive_jpeg_declaring(std::size_t width, std::size_t height);

}  // namespace qvtest
