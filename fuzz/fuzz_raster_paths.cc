// SPDX-License-Identifier: Apache-2.0
// Prints any page image, at any grid a client may send, the fast ways of
// src/graphics and by the plain rules a pixel and a division at a time
// (tests/support/reference_raster_printer.h), and checks that the bytes
// are the same. The first bytes pick the family, the pixel format, the
// image's size and its dots an inch across and down; the next 256 the
// dither matrix; the rest, repeated, the pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/raster_printer.h"
#include "support/reference_raster_printer.h"

namespace {

namespace g = qv::graphics;

unsigned take16(const std::uint8_t* d) { return static_cast<unsigned>(d[0] << 8 | d[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t head = 10;
  if (size < head + 256) return 0;
  const qv::family_id fam = static_cast<qv::family_id>(data[0] % qv::family_count);
  const auto format = static_cast<g::pixel_format>(data[1] % 5);
  // Up to 700 by 120 pixels at 30 to 5,029 dots an inch: pages of a few
  // hundred thousand dots, finer or coarser than every family's grid.
  g::page_image image{format, 1 + take16(data + 2) % 700, 1 + take16(data + 4) % 120,
                      static_cast<int>(30 + take16(data + 6) % 5000),
                      static_cast<int>(30 + take16(data + 8) % 5000)};
  qv::test::reference_page page;
  page.image = image;
  std::memcpy(page.dither, data + head, 256);
  const std::uint8_t* pixels = data + head + 256;
  const std::size_t n = size - head - 256;
  std::size_t at = 0;
  page.lines.assign(image.height, std::vector<std::uint8_t>(g::line_bytes(image)));
  for (auto& line : page.lines)
    for (auto& b : line) b = n ? pixels[at++ % n] : 0;

  g::raster_printer p;
  std::string fast;
  g::raster_job_start(p, fam, {8.5, 11}, fast);
  g::raster_page_start(p, image, page.dither, fast);
  for (const auto& line : page.lines) g::raster_page_line(p, line.data(), fast);
  g::raster_page_end(p, fast);
  g::raster_job_end(p, fast);
  if (fast != qv::test::reference_raster_job(fam, {8.5, 11}, {page})) std::abort();
  return 0;
}
