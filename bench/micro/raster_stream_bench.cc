// SPDX-License-Identifier: Apache-2.0
// A Letter page of 8-bit gray at 300 dots an inch (gradients and grain,
// as libcups writes it in PWG raster), read from memory a line at a time:
// by the program's own reader (raster/raster_stream.h) and by libcups.
// The decoding alone, without the file's reading or the graphics.
#include <benchmark/benchmark.h>
#include <cups/raster.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/raster_stream.h"

namespace {

// Times two decoders on the same page held in memory. pwg_page has libcups encode the page once,
// with append collecting the bytes in a string, and each benchmark fetches it before its timed
// loop, so the encoding is not measured. Each iteration opens the stream at its first byte and
// reads headers and lines until no header is left. One byte of each line goes into a sum handed to
// DoNotOptimize, which gives the reads a use.
ssize_t append(void* ctx, unsigned char* buf, std::size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(buf), n);
  return static_cast<ssize_t>(n);
}

const std::string& pwg_page() {
  static const std::string bytes = [] {
    std::string out;
    cups_raster_t* r = cupsRasterOpenIO(append, &out, CUPS_RASTER_WRITE_PWG);
    cups_page_header2_t h{};
    std::strcpy(h.MediaClass, "PwgRaster");
    h.HWResolution[0] = h.HWResolution[1] = 300;
    h.PageSize[0] = 612;
    h.PageSize[1] = 792;
    // The page size in points at 300 dots an inch: 612 / 72 * 300 = 2550, and 792 / 72 * 300 =
    // 3300.
    h.cupsWidth = 2550;
    h.cupsHeight = 3300;
    h.cupsBitsPerColor = h.cupsBitsPerPixel = 8;
    h.cupsBytesPerLine = h.cupsWidth;
    h.cupsColorSpace = CUPS_CSPACE_SW;
    h.cupsNumColors = 1;
    cupsRasterWriteHeader2(r, &h);
    std::vector<unsigned char> line(h.cupsWidth);
    std::uint32_t seed = 1;
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      for (unsigned x = 0; x < h.cupsWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const double v = 140 + 90 * std::sin(x / 157.0) * std::cos(y / 211.0);
        // v lies between 50 and 230 and the grain adds 0 to 3, so the result fits a byte.
        line[x] = static_cast<unsigned char>(v + static_cast<double>(seed >> 30));
      }
      cupsRasterWritePixels(r, line.data(), h.cupsBytesPerLine);
    }
    cupsRasterClose(r);
    return out;
  }();
  return bytes;
}

void RasterStreamOurs(benchmark::State& state) {
  const std::string& in = pwg_page();
  qv::raster::raster_stream s;
  for (auto _ : state) {
    qv::raster::memory_source m{in.data(), in.size()};
    qv::raster::open_raster_stream(s, qv::raster::read_memory, &m);
    cups_page_header2_t h;
    unsigned sum = 0;
    while (qv::raster::read_page_header(s, &h)) {
      // The page has more rows than a row has bytes, so the index wraps: row 3000 reads byte 450.
      for (unsigned y = 0; y < h.cupsHeight; ++y) sum += qv::raster::read_line(s)[y % 2550];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(RasterStreamOurs)->Unit(benchmark::kMillisecond);

void RasterStreamLibcups(benchmark::State& state) {
  const std::string& in = pwg_page();
  // Has to hold a whole row of pwg_page, as cupsRasterReadPixels copies cupsBytesPerLine bytes
  // into it.
  std::vector<unsigned char> line(2550);
  for (auto _ : state) {
    qv::raster::memory_source m{in.data(), in.size()};
    cups_raster_t* r = cupsRasterOpenIO(qv::raster::read_memory_for_cups, &m, CUPS_RASTER_READ);
    cups_page_header2_t h;
    unsigned sum = 0;
    while (cupsRasterReadHeader2(r, &h)) {
      for (unsigned y = 0; y < h.cupsHeight; ++y) {
        cupsRasterReadPixels(r, line.data(), h.cupsBytesPerLine);
        sum += line[y % 2550];
      }
    }
    cupsRasterClose(r);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(RasterStreamLibcups)->Unit(benchmark::kMillisecond);

}  // namespace
