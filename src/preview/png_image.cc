// SPDX-License-Identifier: Apache-2.0
#include "preview/png_image.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace qv::preview {

namespace {

struct writing {
  png_sink sink;
  void* context;
  bool sink_failed = false;
  char message[200] = "";
};

void on_error(png_structp png, png_const_charp text) {
  auto* w = static_cast<writing*>(png_get_error_ptr(png));
  if (w->message[0] == '\0') std::snprintf(w->message, sizeof w->message, "%s", text);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<writing*>(png_get_io_ptr(png));
  if (!w->sink(w->context, data, length)) {
    w->sink_failed = true;
    png_error(png, "write error");
  }
}

void on_flush(png_structp) {}

// The rows, converted into `row`, one at a time. No object with a
// destructor lives between setjmp and the calls that may jump back to it.
bool encode(png_structp png, png_infop info, const unsigned char* coverage, int width, int height,
            int stride, int dpi, bool bilevel, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bilevel ? 1 : 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, bilevel ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const unsigned char* in =
        coverage + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    if (bilevel) {
      // Eight pixels a byte, the first in the high bit; 1 is white.
      std::memset(row, 0, static_cast<std::size_t>(width + 7) / 8);
      for (int x = 0; x < width; ++x) {
        if (in[x] == 0) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
      }
    } else {
      for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(255 - in[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool coverage_is_bilevel(const unsigned char* coverage, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* in =
        coverage + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < width; ++x) {
      if (static_cast<unsigned char>(in[x] + 1) > 1) return false;  // neither 0 nor 255
    }
  }
  return true;
}

std::string write_coverage_png(const unsigned char* coverage, int width, int height, int stride,
                               int dpi, png_sink sink, void* context) {
  writing w{sink, context};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  png_set_write_fn(png, &w, on_write, on_flush);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) + 1);
  const bool bilevel = coverage_is_bilevel(coverage, width, height, stride);
  const bool done = encode(png, info, coverage, width, height, stride, dpi, bilevel, row.data());
  png_destroy_write_struct(&png, &info);
  if (done) return {};
  return w.sink_failed ? "write error" : w.message;
}

}  // namespace qv::preview
