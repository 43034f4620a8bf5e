// SPDX-License-Identifier: Apache-2.0
// Makes the sample documents ipptool's suites send, for
// scripts/ipp-everywhere.sh: the known picture (support/frame_picture.h,
// its frame one inch in from the sheet's edges, gray patches inside) as
// PWG raster in 8-bit gray on the named media, and as JPEG.
//   quivan-ipp-samples pwg FILE MEDIA DPI PAGES
//   quivan-ipp-samples jpeg FILE
#include <cups/cups.h>
#include <cups/raster.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "picture_documents.h"
#include "support/frame_picture.h"

namespace {

ssize_t append(void* ctx, unsigned char* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return static_cast<ssize_t>(n);
}

bool pwg_document(const char* media, int dpi, int pages, std::string* out) {
  pwg_media_t* pwg = pwgMediaForPWG(media);
  if (!pwg || dpi <= 0 || pages <= 0) return false;
  cups_page_header2_t h;
  if (!cupsRasterInitPWGHeader(&h, pwg, "sgray_8", dpi, dpi, "one-sided", nullptr)) return false;
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = static_cast<unsigned>(pages);
  const qv::test::gray_image g =
      qv::test::gray_picture(pwg->width / 2540.0, pwg->length / 2540.0, dpi, dpi, true);
  cups_raster_t* r = cupsRasterOpenIO(append, out, CUPS_RASTER_WRITE_PWG);
  std::vector<unsigned char> line(h.cupsBytesPerLine, 255);
  for (int page = 0; page < pages; ++page) {
    cupsRasterWriteHeader2(r, &h);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      const std::size_t row = y < g.height ? y : g.height - 1;
      std::memcpy(line.data(), &g.pixels[row * g.width],
                  g.width < line.size() ? g.width : line.size());
      cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
    }
  }
  cupsRasterClose(r);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  if (argc == 6 && std::strcmp(argv[1], "pwg") == 0) {
    if (!pwg_document(argv[3], std::atoi(argv[4]), std::atoi(argv[5]), &out)) {
      std::fprintf(stderr, "quivan-ipp-samples: no page of %s at %s dpi\n", argv[3], argv[4]);
      return 1;
    }
  } else if (argc == 3 && std::strcmp(argv[1], "jpeg") == 0) {
    out = qvtest::jpeg_picture(100);
  } else {
    std::fprintf(stderr, "usage: quivan-ipp-samples pwg FILE MEDIA DPI PAGES | jpeg FILE\n");
    return 2;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return file.good() ? 0 : 1;
}
