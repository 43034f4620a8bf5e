// SPDX-License-Identifier: Apache-2.0
// The reduction of an image as it is decoded: the factor that brings it
// within the page, and the averages of its blocks, the partial ones at the
// right and bottom edges included.
#include "printer_app/filters/image_bands.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qv::printer_app::image_reduction;

TEST(ImageBands, TheFactorIsTheLeastThatBringsBothSidesWithinThePage) {
  const struct {
    std::size_t width, height, most, factor;
  } rows[] = {
      {16384, 16384, 3300, 5}, {3300, 3300, 3300, 1}, {3301, 10, 3300, 2},
      {10, 6601, 3300, 3},     {1, 1, 1404, 1},       {16384, 1, 1404, 12},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
    const std::size_t f = qv::printer_app::reduction_factor(r.width, r.height, r.most);
    EXPECT_EQ(f, r.factor);
    EXPECT_LE((r.width + f - 1) / f, r.most);
    EXPECT_LE((r.height + f - 1) / f, r.most);
  }
}

// Each block's pixels are averaged, the edge blocks over the pixels they
// have; rows past the image's height change nothing.
TEST(ImageBands, BlocksAreAveragedOverThePixelsTheyHave) {
  // 5 x 3 pixels by 2: blocks of 2x2, 1x2 at the right, 2x1 and 1x1 below.
  const std::vector<std::vector<unsigned char>> rows = {
      {0, 100, 200, 40, 9},
      {20, 80, 0, 60, 11},
      {255, 1, 30, 30, 7},
      {99, 99, 99, 99, 99},  // past the height
  };
  image_reduction r;
  qv::printer_app::start_reduction(r, 5, 3, 2);
  for (const auto& row : rows) qv::printer_app::add_row(r, row.data());
  EXPECT_EQ(r.width, 3u);
  EXPECT_EQ(r.height, 2u);
  const std::vector<unsigned char> expected = {50, 75, 10, 128, 30, 7};
  EXPECT_EQ(r.pixels, expected);
  EXPECT_LE(r.pixels.capacity(), qv::printer_app::reduction_bytes(5, 3, 2));
}

TEST(ImageBands, AFactorOfOneKeepsTheImage) {
  const std::vector<unsigned char> a = {1, 2, 3}, b = {4, 5, 6};
  image_reduction r;
  qv::printer_app::start_reduction(r, 3, 2, 1);
  qv::printer_app::add_row(r, a.data());
  qv::printer_app::add_row(r, b.data());
  EXPECT_EQ(r.pixels, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
