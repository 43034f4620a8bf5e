// SPDX-License-Identifier: Apache-2.0
// The raster filter's pages over any page headers a sender may make: the
// input's first 24 bytes choose the family and each header's numbers
// (pixels, sizes, resolutions, sheet, imaging box, pages, where the stream
// is cut), the rest fills the lines; libcups writes the stream and the
// filter's function reads it back. Lines are at most 1024 pixels and pages
// 256 lines, since libcups gives every header the line buffer it asks for
// before the filter sees it. Nothing may crash or run past its buffers; a
// job that fails says why, and one that prints a page writes bytes.
#include <cups/raster.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cups/raster_pages.h"

namespace {

struct memory {
  std::string bytes;
  size_t pos = 0;
  size_t cut = 0;  // readable bytes
};

ssize_t write_memory(void* ctx, unsigned char* buf, size_t n) {
  static_cast<memory*>(ctx)->bytes.append(reinterpret_cast<const char*>(buf), n);
  return static_cast<ssize_t>(n);
}

ssize_t read_memory(void* ctx, unsigned char* buf, size_t n) {
  memory* m = static_cast<memory*>(ctx);
  const size_t k = n < m->cut - m->pos ? n : m->cut - m->pos;
  std::memcpy(buf, m->bytes.data() + m->pos, k);
  m->pos += k;
  return static_cast<ssize_t>(k);
}

long count_bytes(void* ctx, const void*, size_t n) {
  *static_cast<size_t*>(ctx) += n;
  return static_cast<long>(n);
}

unsigned word(const uint8_t* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  const qv::family_id family = static_cast<qv::family_id>(data[0] % qv::family_count);
  struct kind {
    unsigned bits;
    cups_cspace_t space;
  };
  const kind kinds[] = {{1, CUPS_CSPACE_K},  {1, CUPS_CSPACE_W},    {8, CUPS_CSPACE_K},
                        {8, CUPS_CSPACE_SW}, {24, CUPS_CSPACE_RGB}, {8, CUPS_CSPACE_CMYK},
                        {16, CUPS_CSPACE_W}, {2, CUPS_CSPACE_K}};
  const unsigned dpis[] = {1, 60, 72, 100, 120, 150, 300, 600, 2400, 0};
  const kind k = kinds[data[1] % 8];
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  h.cupsWidth = 1 + word(data + 2) % 1024;
  h.cupsHeight = 1 + word(data + 4) % 256;
  h.HWResolution[0] = dpis[data[6] % 10];
  h.HWResolution[1] = dpis[data[7] % 10];
  h.PageSize[0] = word(data + 8);
  h.PageSize[1] = word(data + 10);
  for (int i = 0; i < 4; ++i) {
    h.cupsImagingBBox[i] = static_cast<float>(word(data + 12 + 2 * i)) / 4;
    h.ImagingBoundingBox[i] = word(data + 12 + 2 * i) / 4;
  }
  h.cupsBitsPerColor = k.bits > 8 ? 8 : k.bits;
  h.cupsBitsPerPixel = k.bits;
  h.cupsColorSpace = k.space;
  h.cupsColorOrder = data[20] & 0x80 ? CUPS_ORDER_BANDED : CUPS_ORDER_CHUNKED;
  h.cupsNumColors = k.bits == 24 ? 3 : 1;
  h.cupsBytesPerLine = (h.cupsWidth * k.bits + 7) / 8;
  const int pages = 1 + data[20] % 3;

  memory m;
  cups_raster_t* out = cupsRasterOpenIO(write_memory, &m, CUPS_RASTER_WRITE_COMPRESSED);
  if (!out) return 0;
  std::vector<unsigned char> line(h.cupsBytesPerLine);
  const uint8_t* fill = data + 24;
  const size_t fill_size = size - 24;
  size_t at = 0;
  for (int page = 0; page < pages; ++page) {
    if (!cupsRasterWriteHeader2(out, &h)) break;
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      for (unsigned char& b : line) b = fill_size ? fill[at++ % fill_size] : 0;
      cupsRasterWritePixels(out, line.data(), h.cupsBytesPerLine);
    }
  }
  cupsRasterClose(out);
  // The stream cut where bytes 21 and 22 say, or whole.
  const size_t cut = word(data + 21) * 8;
  m.cut = cut > 0 && cut < m.bytes.size() ? cut : m.bytes.size();

  cups_raster_t* in = cupsRasterOpenIO(read_memory, &m, CUPS_RASTER_READ);
  if (!in) return 0;
  size_t written = 0;
  const qv::cups_raster::raster_outcome r =
      qv::cups_raster::print_raster_pages(in, family, count_bytes, &written);
  cupsRasterClose(in);
  if (!std::memchr(r.message, '\0', sizeof r.message)) abort();
  if (!r.ok && r.message[0] == '\0') abort();
  if (r.pages > pages) abort();
  if (r.pages > 0 && written == 0) abort();
  return 0;
}
