// SPDX-License-Identifier: Apache-2.0
// The raster filter's pages in-process: a CUPS raster stream written with
// libcups, read back by the filter's function, gives the stream the
// family's graphics give for the same lines (the sheet set from the first
// page's size), its dots where the page put them; pages it cannot print, a
// page cut short and a failing write end the job with the reason.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cups/raster_pages.h"
#include "graphics/raster_printer.h"
#include "preview/interpret.h"
#include "support/whole_stream.h"

namespace qv::cups_raster {
namespace {

// A page: its header and its lines, a black box on white.
struct page {
  cups_page_header2_t header{};
  std::vector<std::vector<std::uint8_t>> lines;
};

// A page of w by h pixels at dpi_x by dpi_y on a sheet of points_w by
// points_h, one bit a pixel (K) or eight (W, 255 white), black from
// (box_x, box_y) for box_w by box_h pixels.
page box_page(unsigned bits, unsigned w, unsigned h, unsigned dpi_x, unsigned dpi_y,
              unsigned points_w, unsigned points_h, unsigned box_x, unsigned box_y, unsigned box_w,
              unsigned box_h) {
  page p;
  cups_page_header2_t& hd = p.header;
  hd.cupsWidth = w;
  hd.cupsHeight = h;
  hd.HWResolution[0] = dpi_x;
  hd.HWResolution[1] = dpi_y;
  hd.PageSize[0] = points_w;
  hd.PageSize[1] = points_h;
  hd.cupsBitsPerColor = hd.cupsBitsPerPixel = bits;
  hd.cupsColorSpace = bits == 1 ? CUPS_CSPACE_K : CUPS_CSPACE_W;
  hd.cupsColorOrder = CUPS_ORDER_CHUNKED;
  hd.cupsBytesPerLine = bits == 1 ? (w + 7) / 8 : w;
  for (unsigned y = 0; y < h; ++y) {
    std::vector<std::uint8_t> line(hd.cupsBytesPerLine, bits == 1 ? 0 : 255);
    for (unsigned x = box_x; y >= box_y && y < box_y + box_h && x < box_x + box_w && x < w; ++x) {
      if (bits == 1)
        line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      else
        line[x] = 0;
    }
    p.lines.push_back(std::move(line));
  }
  return p;
}

// The pages as a CUPS raster stream in a temporary file, open for reading;
// the last page keeps only `last_lines` of its lines when that is >= 0
// (then uncompressed, so that no repeat of lines runs past the cut).
int raster_file(const std::vector<page>& pages, long last_lines = -1) {
  char path[] = "/tmp/qv-raster-XXXXXX";
  const int fd = mkstemp(path);
  unlink(path);
  cups_raster_t* w =
      cupsRasterOpen(fd, last_lines < 0 ? CUPS_RASTER_WRITE_COMPRESSED : CUPS_RASTER_WRITE);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    cups_page_header2_t h = pages[i].header;
    cupsRasterWriteHeader2(w, &h);
    const bool last = i + 1 == pages.size();
    for (std::size_t y = 0; y < pages[i].lines.size(); ++y) {
      if (last && last_lines >= 0 && static_cast<long>(y) >= last_lines) break;
      std::vector<std::uint8_t> line = pages[i].lines[y];
      cupsRasterWritePixels(w, line.data(), h.cupsBytesPerLine);
    }
  }
  cupsRasterClose(w);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

long into_string(void* ctx, const void* data, std::size_t n) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), n);
  return static_cast<long>(n);
}

long refuse(void*, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

struct printed {
  raster_outcome outcome;
  std::string stream;
  std::vector<long> pages_done;
};

printed print(family_id fam, const std::vector<page>& pages, long last_lines = -1,
              stream_writer write = into_string) {
  printed out;
  const int fd = raster_file(pages, last_lines);
  cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_READ);
  out.outcome = print_raster_pages(
      r, fam, write, &out.stream,
      [](void* ctx, long n) { static_cast<std::vector<long>*>(ctx)->push_back(n); },
      &out.pages_done);
  cupsRasterClose(r);
  close(fd);
  return out;
}

// What the family's graphics write for the pages, straight from the lines.
std::string graphics_stream(family_id fam, const std::vector<page>& pages) {
  graphics::raster_printer p;
  std::string out;
  std::uint8_t dither[16][16];
  ordered_dither(dither);
  graphics::raster_job_start(
      p, fam, {pages[0].header.PageSize[0] / 72.0, pages[0].header.PageSize[1] / 72.0}, out);
  for (const page& pg : pages) {
    graphics::page_image im;
    im.format = pg.header.cupsBitsPerPixel == 1 ? graphics::pixel_format::black_1
                                                : graphics::pixel_format::gray_8;
    im.width = pg.header.cupsWidth;
    im.height = pg.header.cupsHeight;
    im.dpi_x = static_cast<int>(pg.header.HWResolution[0]);
    im.dpi_y = static_cast<int>(pg.header.HWResolution[1]);
    graphics::raster_page_start(p, im, dither, out);
    for (const auto& l : pg.lines) graphics::raster_page_line(p, l.data(), out);
    graphics::raster_page_end(p, out);
  }
  graphics::raster_job_end(p, out);
  return out;
}

TEST(CupsRasterPages, PagesPrintAsTheFamilysGraphicsWhereThePageHasThem) {
  struct row {
    family_id fam;
    unsigned bits, dpi_x, dpi_y;
  };
  // At the printers' own resolutions and at one of 100 dpi, resampled.
  const row rows[] = {{family_id::epson, 1, 120, 72},
                      {family_id::ibm, 1, 120, 72},
                      {family_id::hp, 1, 300, 300},
                      {family_id::epson, 8, 100, 100},
                      {family_id::hp, 8, 100, 100}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(qv::preview::family_name(r.fam)) + " " + std::to_string(r.bits) +
                 " bits at " + std::to_string(r.dpi_x) + "x" + std::to_string(r.dpi_y));
    // A Letter page two inches deep; the box an inch from the left and half
    // an inch down, an inch wide and a quarter of an inch high. The second
    // page holds the box a little further in.
    const unsigned w = 17 * r.dpi_x / 2, h = 2 * r.dpi_y;
    const std::vector<page> pages = {box_page(r.bits, w, h, r.dpi_x, r.dpi_y, 612, 792, r.dpi_x,
                                              r.dpi_y / 2, r.dpi_x, r.dpi_y / 4),
                                     box_page(r.bits, w, h, r.dpi_x, r.dpi_y, 612, 792, 2 * r.dpi_x,
                                              r.dpi_y, r.dpi_x, r.dpi_y / 4)};
    const printed out = print(r.fam, pages);
    ASSERT_TRUE(out.outcome.ok) << out.outcome.message;
    EXPECT_EQ(out.outcome.pages, 2);
    EXPECT_EQ(out.pages_done, (std::vector<long>{1, 2}));
    EXPECT_TRUE(out.stream == graphics_stream(r.fam, pages));

    const qv::preview::layout l =
        qv::preview::interpret(out.stream, r.fam, qv::preview::letter_paper);
    ASSERT_EQ(l.sheets.size(), 2u);
    const double tolerance = 1.0 / 60;
    for (std::size_t s = 0; s < 2; ++s) {
      SCOPED_TRACE("sheet " + std::to_string(s + 1));
      const qv::preview::dot_box b = qv::preview::dot_bounds(l.sheets[s]);
      EXPECT_NEAR(b.left, 1.0 + s, tolerance);
      EXPECT_NEAR(b.right, 2.0 + s, tolerance);
      EXPECT_NEAR(b.top, 0.5 + 0.5 * s, tolerance);
      EXPECT_NEAR(b.bottom, 0.75 + 0.5 * s, tolerance);
    }
  }
}

// The print system's filters render the imageable area alone: the image
// is placed where its box says, its pixel 0 at the box's left and top; an
// image that is not the box's size is the whole sheet's.
TEST(CupsRasterPages, AnImageOfTheImageableAreaIsPlacedAtItsBox) {
  struct row {
    const char* name;
    family_id fam;
    unsigned bits, dpi;
    float box[4];      // left, bottom, right, top in points
    bool box_sized;    // the image the box's size, else the sheet's
    double left, top;  // where the image's pixel 0 lands, inches
  };
  const row rows[] = {
      {"LaserJet, 1 bit", family_id::hp, 1, 300, {18, 12, 594, 780}, true, 0.25, 1.0 / 6},
      {"LaserJet, 8 bits", family_id::hp, 8, 300, {18, 12, 594, 780}, true, 0.25, 1.0 / 6},
      {"dot-matrix, 8 bits", family_id::epson, 8, 72, {36, 0, 576, 720}, true, 0.5, 1.0},
      {"a sheet-sized image", family_id::hp, 1, 300, {18, 12, 594, 780}, false, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const double w_in = r.box_sized ? (r.box[2] - r.box[0]) / 72.0 : 8.5;
    const double h_in = r.box_sized ? (r.box[3] - r.box[1]) / 72.0 : 11;
    const unsigned w = static_cast<unsigned>(w_in * r.dpi + 0.5),
                   h = static_cast<unsigned>(h_in * r.dpi + 0.5);
    // Half an inch square, an inch from the image's left and top.
    page p = box_page(r.bits, w, h, r.dpi, r.dpi, 612, 792, r.dpi, r.dpi, r.dpi / 2, r.dpi / 2);
    for (int i = 0; i < 4; ++i) {
      p.header.cupsImagingBBox[i] = r.box[i];
      p.header.ImagingBoundingBox[i] = static_cast<unsigned>(r.box[i]);
    }
    const printed out = print(r.fam, {p});
    ASSERT_TRUE(out.outcome.ok) << out.outcome.message;
    const qv::preview::layout l =
        qv::preview::interpret(out.stream, r.fam, qv::preview::letter_paper);
    ASSERT_EQ(l.sheets.size(), 1u);
    const qv::preview::dot_box b = qv::preview::dot_bounds(l.sheets[0]);
    const double tolerance = 1.0 / 60;
    EXPECT_NEAR(b.left, r.left + 1, tolerance);
    EXPECT_NEAR(b.right, r.left + 1.5, tolerance);
    EXPECT_NEAR(b.top, r.top + 1, tolerance);
    EXPECT_NEAR(b.bottom, r.top + 1.5, tolerance);
  }
}

// A box that reaches above the sheet's top (a sheet of no size given)
// starts at the top: the white before it is never less than none (it was
// read as some 2^64 lines).
TEST(CupsRasterPages, ABoxAboveTheSheetStartsAtItsTop) {
  page p = box_page(8, 42, 1, 72, 72, 0, 0, 0, 0, 42, 1);
  const float box[4] = {0, 0, 42, 65.5f};
  for (int i = 0; i < 4; ++i) p.header.cupsImagingBBox[i] = box[i];
  p.header.cupsHeight = 1;
  p.header.HWResolution[1] = 1;
  const printed out = print(family_id::epson, {p});
  EXPECT_TRUE(out.outcome.ok) << out.outcome.message;
  EXPECT_EQ(out.outcome.pages, 1);
}

TEST(CupsRasterPages, TheFirstPagesSheetSetsTheLaserJetsPageSize) {
  // A4 (595 x 842 points) gives PCL's page size 26, Letter 2.
  for (const auto& [points_w, points_h, code] :
       {std::tuple{595u, 842u, "\x1b&l26A"}, std::tuple{612u, 792u, "\x1b&l2A"}}) {
    SCOPED_TRACE(code + 1);
    const printed out =
        print(family_id::hp, {box_page(1, 100, 100, 300, 300, points_w, points_h, 0, 0, 0, 0)});
    ASSERT_TRUE(out.outcome.ok) << out.outcome.message;
    EXPECT_NE(out.stream.find(code), std::string::npos);
  }
}

TEST(CupsRasterPages, NoPagesWriteNothing) {
  const printed out = print(family_id::epson, {});
  EXPECT_TRUE(out.outcome.ok) << out.outcome.message;
  EXPECT_EQ(out.outcome.pages, 0);
  EXPECT_EQ(out.stream, "");
}

TEST(CupsRasterPages, AJobEndsWithTheReasonAtWhatItCannotPrint) {
  const page good = box_page(1, 960, 144, 120, 72, 612, 792, 10, 10, 50, 50);
  page sixteen_bits = box_page(8, 480, 144, 120, 72, 612, 792, 10, 10, 50, 50);
  sixteen_bits.header.cupsBitsPerColor = sixteen_bits.header.cupsBitsPerPixel = 16;
  sixteen_bits.header.cupsBytesPerLine = 960;
  for (auto& l : sixteen_bits.lines) l.resize(960, 0);
  page cmyk = good;
  cmyk.header.cupsColorSpace = CUPS_CSPACE_CMYK;
  // Headers alone, of pages too large to take: no line is read.
  page too_wide;
  too_wide.header = good.header;
  too_wide.header.cupsBitsPerColor = too_wide.header.cupsBitsPerPixel = 8;
  too_wide.header.cupsColorSpace = CUPS_CSPACE_W;
  too_wide.header.cupsWidth = too_wide.header.cupsBytesPerLine = 20000000;
  page too_long = good;
  too_long.header.PageSize[1] = 14400;  // 200 inches
  // A small image at 2400 dpi whose box lies in the far corner of a
  // 100-inch sheet: placed there, some 56 billion pixels of white.
  page far_box = box_page(1, 240, 240, 2400, 2400, 7200, 7200, 0, 0, 240, 240);
  const float far[4] = {7000, 0, 7007.2f, 7.2f};
  for (int i = 0; i < 4; ++i) far_box.header.cupsImagingBBox[i] = far[i];

  struct row {
    const char* name;
    std::vector<page> pages;
    long last_lines;
    stream_writer write;
    long pages_printed;
    const char* message;
  };
  const row rows[] = {
      {"16 bits a pixel", {good, sixteen_bits}, -1, into_string, 1, "page 2: unsupported"},
      {"CMYK", {cmyk}, -1, into_string, 0, "color space 6"},
      {"a page cut short", {good, good}, 100, into_string, 1, "page 2 ends after 100 of its 144"},
      {"a write refused", {good}, -1, refuse, 0, "cannot write the printer stream: No space"},
      {"a line of 20 MB",
       {good, too_wide},
       -1,
       into_string,
       1,
       "page 2: a line of 20000000 pixels (20000000 bytes) is more than"},
      {"a sheet 200 inches long",
       {too_long},
       -1,
       into_string,
       0,
       "page 1: unsupported page size of 612x14400 points"},
      {"a box far into a large sheet at a fine resolution",
       {good, far_box},
       -1,
       into_string,
       1,
       "page 2: 233573 by 240000 pixels, placed on the sheet, are more than"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const printed out = print(family_id::epson, r.pages, r.last_lines, r.write);
    EXPECT_FALSE(out.outcome.ok);
    EXPECT_EQ(out.outcome.pages, r.pages_printed);
    EXPECT_NE(std::string(out.outcome.message).find(r.message), std::string::npos)
        << out.outcome.message;
  }
}

TEST(CupsRasterPages, TheDitherSpreadsEveryThresholdOnce) {
  std::uint8_t m[16][16];
  ordered_dither(m);
  std::vector<int> seen(256, 0);
  for (auto& row : m)
    for (std::uint8_t v : row) ++seen[v];
  EXPECT_EQ(seen, std::vector<int>(256, 1));
  // Each 2 x 2 tile holds one threshold of each quarter of the range.
  for (int y = 0; y < 16; y += 2)
    for (int x = 0; x < 16; x += 2) {
      int quarters = 0;
      for (int k = 0; k < 4; ++k) quarters |= 1 << (m[y + k / 2][x + k % 2] / 64);
      EXPECT_EQ(quarters, 15) << x << "," << y;
    }
}

}  // namespace
}  // namespace qv::cups_raster
