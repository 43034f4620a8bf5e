// SPDX-License-Identifier: Apache-2.0
// The raster filter's pages read by the program's own reader (as
// quivan-raster reads them) print what they print read through libcups:
// the same printer stream, pages and outcome, on every family, for pages of
// 1, 8 and 24 bits written by libcups as CUPS raster (plain and in runs),
// PWG and Apple raster, whole and cut short.
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cups/raster_pages.h"
#include "raster/raster_stream.h"

namespace qv::cups_raster {
namespace {

ssize_t append(void* ctx, unsigned char* buf, std::size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(buf), n);
  return static_cast<ssize_t>(n);
}

// Two pages of a picture with flat stretches, gradients and noise, `bits`
// a pixel, as libcups writes them in `mode`.
std::string written(cups_mode_t mode, unsigned bits, unsigned width) {
  std::string out;
  cups_raster_t* r = cupsRasterOpenIO(append, &out, mode);
  cups_page_header2_t h{};
  std::strcpy(h.MediaClass, "PwgRaster");
  std::strcpy(h.cupsPageSizeName, "na_letter_8.5x11in");
  h.HWResolution[0] = h.HWResolution[1] = 72;
  h.PageSize[0] = 612;
  h.PageSize[1] = 792;
  h.cupsWidth = width;
  h.cupsHeight = 61;
  h.cupsBitsPerPixel = bits;
  h.cupsBitsPerColor = bits == 24 ? 8 : bits;
  h.cupsNumColors = bits == 24 ? 3 : 1;
  h.cupsColorSpace = bits == 1 ? CUPS_CSPACE_K : (bits == 24 ? CUPS_CSPACE_SRGB : CUPS_CSPACE_SW);
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsBytesPerLine = (h.cupsWidth * bits + 7) / 8;
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 2;
  std::uint32_t seed = 7;
  std::vector<unsigned char> line(h.cupsBytesPerLine);
  for (int page = 0; page < 2; ++page) {
    cupsRasterWriteHeader2(r, &h);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const bool flat = y % 7 < 3 || i < line.size() / 4;
        line[i] = flat ? static_cast<unsigned char>(y < 30 ? 255 : 0)
                       : static_cast<unsigned char>(i * 3 + y + (seed >> 29));
      }
      cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
    }
  }
  cupsRasterClose(r);
  return out;
}

long into_string(void* ctx, const void* data, std::size_t n) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), n);
  return static_cast<long>(n);
}

struct printed {
  bool opened = false;
  raster_outcome outcome;
  std::string stream;
};

printed by_our_reader(const std::string& in, family_id family) {
  printed p;
  qv::raster::memory_source m{in.data(), in.size()};
  raster::raster_stream s;
  p.opened = raster::open_raster_stream(s, qv::raster::read_memory, &m);
  if (p.opened) p.outcome = print_raster_pages(s, family, into_string, &p.stream);
  return p;
}

printed by_libcups(const std::string& in, family_id family) {
  printed p;
  qv::raster::memory_source m{in.data(), in.size()};
  cups_raster_t* r = cupsRasterOpenIO(qv::raster::read_memory_for_cups, &m, CUPS_RASTER_READ);
  p.opened = r != nullptr;
  if (r) {
    p.outcome = print_raster_pages(r, family, into_string, &p.stream);
    cupsRasterClose(r);
  }
  return p;
}

TEST(CupsRasterReader, PagesPrintAsTheyPrintReadThroughLibcups) {
  struct kind {
    const char* name;
    cups_mode_t mode;
  };
  const kind kinds[] = {{"CUPS raster, plain", CUPS_RASTER_WRITE},
                        {"CUPS raster in runs", CUPS_RASTER_WRITE_COMPRESSED},
                        {"PWG raster", CUPS_RASTER_WRITE_PWG},
                        {"Apple raster", CUPS_RASTER_WRITE_APPLE}};
  for (const kind& k : kinds) {
    for (unsigned bits : {1u, 8u, 24u}) {
      // (An Apple header's line is its pixels' bytes rounded down: a 1-bit
      // line of pixels past a whole byte would be refused.)
      const std::string whole =
          written(k.mode, bits, k.mode == CUPS_RASTER_WRITE_APPLE ? 200 : 203);
      for (std::size_t sixths : {6u, 5u, 3u, 1u}) {
        // The whole stream, then cut within the second page, the first
        // page's lines and its header.
        const std::string in = whole.substr(0, whole.size() * sixths / 6 - (sixths < 6 ? 37 : 0));
        for (int f = 0; f < family_count; ++f) {
          SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(bits) + " bits, " +
                       std::to_string(in.size()) + " of " + std::to_string(whole.size()) +
                       " bytes, family " + std::to_string(f));
          const printed ours = by_our_reader(in, static_cast<family_id>(f));
          const printed theirs = by_libcups(in, static_cast<family_id>(f));
          ASSERT_TRUE(theirs.opened);
          ASSERT_EQ(ours.opened, theirs.opened);
          EXPECT_EQ(ours.outcome.ok, theirs.outcome.ok);
          EXPECT_EQ(ours.outcome.pages, theirs.outcome.pages);
          EXPECT_STREQ(ours.outcome.message, theirs.outcome.message);
          EXPECT_TRUE(ours.stream == theirs.stream)
              << ours.stream.size() << " bytes against " << theirs.stream.size();
          if (sixths == 6) {
            EXPECT_TRUE(ours.outcome.ok) << ours.outcome.message;
            EXPECT_EQ(ours.outcome.pages, 2);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv::cups_raster
