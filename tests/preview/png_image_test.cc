// SPDX-License-Identifier: Apache-2.0
// Sheet images as PNG: the coverage read back as gray, one bit a pixel
// where it allows.
#include "preview/png_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qv::preview {
namespace {

bool append(void* out, const unsigned char* data, std::size_t length) {
  static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
  return true;
}

struct reading {
  const std::string& bytes;
  std::size_t at = 0;
};

cairo_status_t read_some(void* self, unsigned char* data, unsigned int length) {
  auto* r = static_cast<reading*>(self);
  if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  r->bytes.copy(reinterpret_cast<char*>(data), length, r->at);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

TEST(CoveragePng, ReadsBackAsGrayOnWhiteInOneOrEightBits) {
  // 13 pixels a row, so that the last byte of a one-bit row is partly
  // filled; rows 16 bytes apart, as cairo lays them out.
  constexpr int width = 13, height = 3, stride = 16;
  struct row {
    const char* name;
    std::vector<unsigned char> levels;  // the coverage values drawn from, in turn
    int bit_depth;
  } rows[] = {
      {"ink and paper only", {0, 255, 255, 0, 0, 0, 255}, 1},
      {"blank", {0}, 1},
      {"full ink", {255}, 1},
      {"gray edges", {0, 255, 128, 1, 254, 0, 37}, 8},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<unsigned char> coverage(stride * height, 0xAA);  // padding that must not show
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        coverage[y * stride + x] = r.levels[(y * width + x * 3) % r.levels.size()];
    std::string png;
    ASSERT_EQ(write_coverage_png(coverage.data(), width, height, stride, 300, append, &png), "");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(static_cast<int>(png[24]), r.bit_depth);
    EXPECT_EQ(static_cast<int>(png[25]), 0) << "gray";
    // 300 dpi as 11811 pixels a metre, both ways, the unit the metre.
    const std::size_t phys = png.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(png.substr(phys + 4, 9), std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9));
    reading in{png};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(read_some, &in);
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(image), width);
    ASSERT_EQ(cairo_image_surface_get_height(image), height);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int out_stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, data + y * out_stride + x * 4, 4);
        const unsigned gray = 255u - coverage[y * stride + x];
        EXPECT_EQ(pixel & 0xFFFFFF, gray << 16 | gray << 8 | gray) << "at " << x << "," << y;
      }
    cairo_surface_destroy(image);
  }
}

TEST(CoveragePng, SaysWhenItsBytesCannotBeWritten) {
  const unsigned char coverage[4] = {0, 255, 0, 255};
  const auto refuse = [](void*, const unsigned char*, std::size_t) { return false; };
  EXPECT_EQ(write_coverage_png(coverage, 2, 2, 2, 150, refuse, nullptr), "write error");
}

}  // namespace
}  // namespace qv::preview
