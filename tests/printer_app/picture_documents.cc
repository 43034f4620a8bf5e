// SPDX-License-Identifier: Apache-2.0
#include "picture_documents.h"

#include <cups/raster.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/frame_picture.h"

namespace qvtest {

namespace {

constexpr double sheet_width = 8.5, sheet_height = 11;

// The sheet size is fixed, so dpi alone sets how many pixels the picture has. The raster, PNG and
// JPEG builders of the known picture all draw it here and so show the same page.
qv::test::gray_image picture(int dpi_x, int dpi_y) {
  return qv::test::gray_picture(sheet_width, sheet_height, dpi_x, dpi_y, true);
}

// Write callback for cupsRasterOpenIO; ctx is the std::string that gathers the document. CUPS
// expects the count written back, so it returns n in full.
ssize_t append(void* ctx, unsigned char* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return static_cast<ssize_t>(n);
}

std::string raster(cups_mode_t mode, int dpi_x, int dpi_y, int pages) {
  const qv::test::gray_image g = picture(dpi_x, dpi_y);
  cups_page_header2_t h;
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), "sgray_8", dpi_x, dpi_y,
                          "one-sided", nullptr);
  // Set before the page loop because the same header is written ahead of each page.
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = static_cast<unsigned>(pages);
  std::string out;
  cups_raster_t* r = cupsRasterOpenIO(append, &out, mode);
  std::vector<unsigned char> line(g.width);
  for (int page = 0; page < pages; ++page) {
    cupsRasterWriteHeader2(r, &h);
    for (std::size_t y = 0; y < g.height && y < h.cupsHeight; ++y) {
      std::memcpy(line.data(), &g.pixels[y * g.width], g.width);
      cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
    }
  }
  // The stream keeps a pointer to `out`, so it is closed before the string is returned.
  cupsRasterClose(r);
  return out;
}

// A gray line (0 black) in the pixels of `h`.
void typed_line(const cups_page_header2_t& h, const unsigned char* gray, std::size_t width,
                std::vector<unsigned char>& out) {
  // The 1-bit branch below only sets bits, and callers reuse one vector for row after row, so each
  // line must start from zero.
  out.assign(h.cupsBytesPerLine, 0);
  // In the K colour space a value counts ink (0 is white); otherwise it counts light (0 is black).
  const bool black = h.cupsColorSpace == CUPS_CSPACE_K;
  for (std::size_t x = 0; x < width && x < h.cupsWidth; ++x) {
    if (h.cupsBitsPerPixel == 8) {
      // Gray 0 becomes 255 in black_8 and stays 0 in sgray_8.
      out[x] = black ? static_cast<unsigned char>(255 - gray[x]) : gray[x];
    } else if ((gray[x] < 128) == black) {
      // A set bit means dark for K and light otherwise: gray 127 sets it in black_1, gray 128 in
      // sgray_1. The leftmost pixel takes the high bit, so x = 10 is mask 0x20 of byte 1.
      out[x / 8] |= static_cast<unsigned char>(0x80u >> (x % 8));
    }
  }
}

// A PNG writer that appends what it writes to *out.
png_structp png_writer_into(std::string* out) {
  // The caller destroys the returned struct, and `out` must outlive it, since each write goes
  // through that pointer.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_set_write_fn(
      png, out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  return png;
}

}  // namespace

std::string pwg_picture_typed(const char* type, int dpi) {
  const qv::test::gray_image g = picture(dpi, dpi);
  cups_page_header2_t h;
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), type, dpi, dpi, "one-sided",
                          nullptr);
  std::string out;
  cups_raster_t* r = cupsRasterOpenIO(append, &out, CUPS_RASTER_WRITE_PWG);
  cupsRasterWriteHeader2(r, &h);
  std::vector<unsigned char> line;
  for (std::size_t y = 0; y < h.cupsHeight; ++y) {
    // If the header has more lines than the picture, the last row is repeated, so that every line
    // the header declares gets written.
    typed_line(h, &g.pixels[std::min(y, g.height - 1) * g.width], g.width, line);
    cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
  }
  cupsRasterClose(r);
  return out;
}

std::string raster_document(const cups_page_header2_t& header, int pages, long lines, bool apple) {
  std::string out;
  cups_raster_t* r =
      cupsRasterOpenIO(append, &out, apple ? CUPS_RASTER_WRITE_APPLE : CUPS_RASTER_WRITE_PWG);
  // A copy, because cupsRasterWriteHeader2 takes a non-const pointer.
  cups_page_header2_t h = header;
  const bool black = h.cupsColorSpace == CUPS_CSPACE_K;
  // White is all bits clear in K and all bits set otherwise, so one byte value fills the line at 1
  // or 8 bits a pixel.
  std::vector<unsigned char> white(h.cupsBytesPerLine, black ? 0 : 255);
  for (int page = 0; page < pages; ++page) {
    cupsRasterWriteHeader2(r, &h);
    // `lines` is not checked against the header's height, so the document can hold fewer lines
    // than it declares; 0 writes headers alone.
    for (long y = 0; y < (lines < 0 ? long(h.cupsHeight) : lines); ++y)
      cupsRasterWritePixels(r, white.data(), h.cupsBytesPerLine);
  }
  cupsRasterClose(r);
  return out;
}

std::string pwg_picture(int dpi_x, int dpi_y, int pages) {
  return raster(CUPS_RASTER_WRITE_PWG, dpi_x, dpi_y, pages);
}

std::string urf_picture(int dpi) { return raster(CUPS_RASTER_WRITE_APPLE, dpi, dpi, 1); }

std::string png_picture(int dpi, bool colour) {
  return png_image(picture(dpi, dpi), dpi, colour ? png_pixels::rgb : png_pixels::gray_8);
}

std::string png_image(const qv::test::gray_image& g, int dpi, png_pixels pixels) {
  std::string out;
  png_structp png = png_writer_into(&out);
  png_infop info = png_create_info_struct(png);
  png_set_IHDR(png, info, static_cast<png_uint_32>(g.width), static_cast<png_uint_32>(g.height),
               pixels == png_pixels::gray_1 ? 1 : 8,
               pixels == png_pixels::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dpi > 0) {
    // pHYs counts whole pixels a metre, so the value is rounded: 100 dpi is 3937.007..., stored as
    // 3937.
    const auto per_metre = static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // Sized for RGB, the widest layout; a 1-bit row uses only its first bytes.
  std::vector<png_byte> converted(3 * g.width);
  for (std::size_t y = 0; y < g.height; ++y) {
    const std::uint8_t* row = &g.pixels[y * g.width];
    switch (pixels) {
      case png_pixels::gray_8:
        png_write_row(png, const_cast<png_bytep>(row));
        // Goes on to the next row of the outer loop, past the write below the switch, which would
        // send `converted` as a second row.
        continue;
      case png_pixels::rgb:
        for (std::size_t x = 0; x < g.width; ++x) {
          // Only exact black turns navy; gray 1 stays (1, 1, 1).
          const bool black = row[x] == 0;
          converted[3 * x] = converted[3 * x + 1] = black ? 0 : row[x];
          converted[3 * x + 2] = black ? 96 : row[x];
        }
        break;
      case png_pixels::gray_1:
        // Bits are only ORed in below, so the previous row's must be cleared first.
        std::fill(converted.begin(), converted.end(), png_byte{0});
        for (std::size_t x = 0; x < g.width; ++x)
          if (row[x] > 127) converted[x / 8] |= static_cast<png_byte>(0x80u >> (x % 8));
        break;
    }
    png_write_row(png, converted.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string jpeg_picture(int dpi, bool progressive) {
  return jpeg_image(picture(dpi, dpi), dpi, progressive);
}

std::string jpeg_image(const qv::test::gray_image& g, int dpi, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer and zero size make jpeg_mem_dest allocate the memory itself; freeing it is left
  // to this function.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(g.width);
  c.image_height = static_cast<JDIMENSION>(g.height);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  // Needs in_color_space already set, and resets quality, density and scan script, so those are
  // chosen after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  c.density_unit = dpi > 0 ? 1 : 0;  // dots an inch, or only an aspect ratio
  c.X_density = c.Y_density = static_cast<UINT16>(dpi > 0 ? dpi : 1);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
    JSAMPROW row = const_cast<JSAMPROW>(&g.pixels[c.next_scanline * g.width]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // `buffer` and `size` are final only after jpeg_finish_compress; the bytes are copied before the
  // buffer is freed.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&c);
  // jpeg_destroy_compress does not free the memory destination's buffer.
  std::free(buffer);
  return out;
}

namespace {

// The CRC-32 that PNG chunks carry, computed bit by bit, low bit first. It is needed because
// changing IHDR in place makes the checksum libpng wrote stale.
std::uint32_t png_crc(const unsigned char* data, std::size_t n) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  return crc ^ 0xffffffffu;
}

// Overwrites `bytes` bytes in place, high byte first, and drops higher bits: 600 (0x0258) in two
// bytes is 02 58. The string must already reach at + bytes.
void put_be(std::string& s, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    s[at + i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xff);
}

}  // namespace

std::string transparent_png(std::size_t width, std::size_t height, bool interlaced) {
  // An interlaced one is made 16 pixels square and its header then says
  // the size (its rows are never read).
  const std::size_t made_width = interlaced ? 16 : width, made_height = interlaced ? 16 : height;
  std::string out;
  png_structp png = png_writer_into(&out);
  png_infop info = png_create_info_struct(png);
  png_set_IHDR(png, info, static_cast<png_uint_32>(made_width),
               static_cast<png_uint_32>(made_height), 8, PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  std::vector<png_byte> row(4 * made_width, 0);
  // Gives 7 for Adam7 and 1 otherwise. Every pass must be handed all the rows; libpng picks out
  // the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (std::size_t y = 0; y < made_height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (interlaced) {
    // IHDR: after the 8-byte signature, length (4), "IHDR", width, height.
    put_be(out, 16, static_cast<std::uint32_t>(width), 4);
    put_be(out, 20, static_cast<std::uint32_t>(height), 4);
    // The checksum covers the chunk type and its 13 data bytes but not the length: 17 bytes from
    // offset 12, ending at 29, where it is stored. It must follow both size changes.
    const std::uint32_t crc =
        png_crc(reinterpret_cast<const unsigned char*>(out.data()) + 12, 4 + 13);
    put_be(out, 29, crc, 4);
  }
  return out;
}

// Each side has two bytes in the header, so 65535 is the largest that can be declared; 65536 would
// be written as 0.
std::string progressive_jpeg_declaring(std::size_t width, std::size_t height) {
  qv::test::gray_image g;
  g.width = g.height = 16;
  g.pixels.assign(16 * 16, 128);
  std::string out = jpeg_image(g, 0, true);
  // SOF2: FF C2, its length (2), precision (1), height (2), width (2).
  const std::size_t sof = out.find("\xff\xc2");
  if (sof != std::string::npos) {
    // Marker, length and precision take 2 + 2 + 1 bytes, which puts height at 5 and width at 7.
    // JPEG has no header checksum to renew.
    put_be(out, sof + 5, static_cast<std::uint32_t>(height), 2);
    put_be(out, sof + 7, static_cast<std::uint32_t>(width), 2);
  }
  return out;
}

}  // namespace qvtest
