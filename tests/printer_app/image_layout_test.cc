// SPDX-License-Identifier: Apache-2.0
// A gray image laid out on the page as PAPPL's image layout lays it out:
// where each of its pixels lands for every orientation and scaling
// (PAPPL's nearest pixel, its error term starting at -mod/2 and its crop
// of a filled page included), and the pages the layout leaves to PAPPL.
// Pixels are letters here and white (255) is '.'.
#include "printer_app/filters/image_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qv::printer_app::image_placement;

// A page of width x height dots at 254 dpi (a margin of 10 is one dot),
// 8-bit gray, without margins.
pappl_pr_options_t page(unsigned width, unsigned height) {
  pappl_pr_options_t o{};
  o.header.cupsWidth = width;
  o.header.cupsHeight = height;
  o.header.cupsBitsPerPixel = 8;
  o.header.cupsBytesPerLine = width;
  o.header.cupsColorSpace = CUPS_CSPACE_SW;
  o.printer_resolution[0] = o.printer_resolution[1] = 254;
  o.orientation_requested = IPP_ORIENT_PORTRAIT;
  o.print_scaling = PAPPL_SCALING_NONE;
  o.copies = 1;
  return o;
}

// The page's rows as placed_row fills them, from the image's rows.
std::vector<std::string> laid_out(const pappl_pr_options_t& o, const image_placement& p,
                                  const std::vector<std::string>& image) {
  std::string pixels;
  for (const std::string& row : image) pixels += row;
  std::vector<std::string> rows(o.header.cupsHeight, std::string(o.header.cupsWidth, '.'));
  for (int y = p.first_row; y < p.end_row; ++y)
    qv::printer_app::placed_row(p, reinterpret_cast<const unsigned char*>(pixels.data()), y,
                                reinterpret_cast<unsigned char*>(rows[y].data()));
  return rows;
}

struct layout_case {
  const char* name;
  unsigned page_width, page_height;
  int margin;  // on every side, hundredths of a millimetre
  ipp_orient_t orientation;
  pappl_scaling_t scaling;
  int ppi;
  std::vector<std::string> image;
  pappl_scaling_t resolved;
  std::vector<std::string> printed;
};

TEST(ImageLayout, EachPixelLandsWherePapplsLayoutPutsIt) {
  const std::vector<std::string> abc = {"abc", "def"};
  // clang-format off
  const layout_case cases[] = {
      {"at its size, centred", 5, 4, 0, IPP_ORIENT_PORTRAIT, PAPPL_SCALING_NONE, 254, abc,
       PAPPL_SCALING_NONE, {".....", ".abc.", ".def.", "....."}},
      {"turned upside down", 5, 4, 0, IPP_ORIENT_REVERSE_PORTRAIT, PAPPL_SCALING_NONE, 254, abc,
       PAPPL_SCALING_NONE, {".....", ".fed.", ".cba.", "....."}},
      {"turned a quarter left", 5, 4, 0, IPP_ORIENT_LANDSCAPE, PAPPL_SCALING_NONE, 254, abc,
       PAPPL_SCALING_NONE, {".cf..", ".be..", ".ad..", "....."}},
      {"turned a quarter right", 5, 4, 0, IPP_ORIENT_REVERSE_LANDSCAPE, PAPPL_SCALING_NONE, 254,
       abc, PAPPL_SCALING_NONE, {".da..", ".eb..", ".fc..", "....."}},
      {"wider than high on a tall page: turned", 4, 5, 0, IPP_ORIENT_NONE, PAPPL_SCALING_NONE, 254,
       abc, PAPPL_SCALING_NONE, {"....", ".cf.", ".be.", ".ad.", "...."}},
      {"half its size: every other pixel", 4, 3, 0, IPP_ORIENT_PORTRAIT, PAPPL_SCALING_NONE, 508,
       {"abcd", "efgh"}, PAPPL_SCALING_NONE, {"....", ".ac.", "...."}},
      // Twice the size: the error starts at -1 of 4, so the first pixel
      // of a row or column takes three dots.
      {"fitted within one dot of margin", 6, 6, 10, IPP_ORIENT_PORTRAIT, PAPPL_SCALING_FIT, 0,
       {"ab", "cd"}, PAPPL_SCALING_FIT,
       {"......", ".aaab.", ".aaab.", ".aaab.", ".cccd.", "......"}},
      {"auto-fit without a resolution: fitted", 6, 6, 10, IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO_FIT, 0, {"ab", "cd"}, PAPPL_SCALING_FIT,
       {"......", ".aaab.", ".aaab.", ".aaab.", ".cccd.", "......"}},
      {"auto, small with a resolution: at its size", 5, 4, 10, IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO, 254, abc, PAPPL_SCALING_NONE, {".....", ".abc.", ".def.", "....."}},
      // Filled: 8 dots wide from -2, which PAPPL starts at the pixel the
      // error term alone reaches.
      {"filled, cropped at the sides", 4, 4, 0, IPP_ORIENT_PORTRAIT, PAPPL_SCALING_FILL, 0,
       {"abcd", "efgh"}, PAPPL_SCALING_FILL, {"bbbc", "bbbc", "bbbc", "fffg"}},
      {"filled, cropped by part of a pixel at the sides", 4, 4, 0, IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_FILL, 0, abc, PAPPL_SCALING_FILL, {"aabb", "aabb", "aabb", "ddee"}},
      {"filled, cropped by part of a pixel at top and bottom", 4, 4, 0, IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_FILL, 0, {"ab", "cd", "ef"}, PAPPL_SCALING_FILL,
       {"aaab", "aaab", "cccd", "cccd"}},
      {"auto without margins or resolution: filled", 4, 4, 0, IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_AUTO, 0, {"abcd", "efgh"}, PAPPL_SCALING_FILL,
       {"bbbc", "bbbc", "bbbc", "fffg"}},
      {"larger than the page at its size: clipped", 3, 2, 0, IPP_ORIENT_PORTRAIT,
       PAPPL_SCALING_NONE, 254, {"abcde", "fghij", "klmno"}, PAPPL_SCALING_NONE,
       {"abc", "fgh"}},
  };
  // clang-format on
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.name);
    pappl_pr_options_t o = page(c.page_width, c.page_height);
    o.media.left_margin = o.media.right_margin = o.media.top_margin = o.media.bottom_margin =
        c.margin;
    o.orientation_requested = c.orientation;
    o.print_scaling = c.scaling;
    image_placement p;
    ASSERT_TRUE(qv::printer_app::place_image(o, static_cast<int>(c.image[0].size()),
                                             static_cast<int>(c.image.size()), c.ppi, &p));
    EXPECT_EQ(p.scaling, c.resolved);
    EXPECT_EQ(laid_out(o, p, c.image), c.printed);
  }
}

// A portrait image at the page's own dots is copied a row at a time.
TEST(ImageLayout, AnImageAtThePagesDotsIsCopiedWhole) {
  pappl_pr_options_t o = page(5, 4);
  image_placement p;
  ASSERT_TRUE(qv::printer_app::place_image(o, 3, 2, 254, &p));
  EXPECT_TRUE(p.runs);
  ASSERT_TRUE(qv::printer_app::place_image(o, 4, 2, 508, &p));
  EXPECT_FALSE(p.runs);
}

TEST(ImageLayout, PagesItCannotLayOutAreLeftToPappl) {
  struct refusal {
    const char* name;
    void (*change)(pappl_pr_options_t&);
    int width, height, ppi;
  };
  const refusal cases[] = {
      {"1-bit lines", [](pappl_pr_options_t& o) { o.header.cupsBitsPerPixel = 1; }, 3, 2, 254},
      {"black as 255", [](pappl_pr_options_t& o) { o.header.cupsColorSpace = CUPS_CSPACE_K; }, 3, 2,
       254},
      {"CMYK", [](pappl_pr_options_t& o) { o.header.cupsColorSpace = CUPS_CSPACE_CMYK; }, 3, 2,
       254},
      {"a line shorter than the page", [](pappl_pr_options_t& o) { o.header.cupsBytesPerLine = 4; },
       3, 2, 254},
      {"margins wider than the page", [](pappl_pr_options_t& o) { o.media.left_margin = 50; }, 3, 2,
       254},
      {"an orientation of no turn",
       [](pappl_pr_options_t& o) { o.orientation_requested = static_cast<ipp_orient_t>(2); }, 3, 2,
       254},
      {"an empty image", [](pappl_pr_options_t&) {}, 0, 2, 254},
      {"an image of no dots at its size", [](pappl_pr_options_t&) {}, 4, 1, 508},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    pappl_pr_options_t o = page(5, 4);
    c.change(o);
    image_placement p;
    EXPECT_FALSE(qv::printer_app::place_image(o, c.width, c.height, c.ppi, &p));
  }
}

}  // namespace
