// SPDX-License-Identifier: Apache-2.0
// A Letter page of gray on the LaserJet (300 dots an inch), from lines at
// the printer's grid, at 600 and at 200 pixels an inch: the graphics as
// they are against the plain rules a pixel and a division at a time
// (tests/support/reference_raster_printer.h), which print the same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/raster_printer.h"
#include "support/reference_raster_printer.h"

namespace {

namespace g = qv::graphics;

struct page {
  g::page_image image;
  std::vector<std::vector<std::uint8_t>> lines;
  g::dither_matrix dither;
};

// Gradients and grain at `dpi`, 8.5 by 11 inches, and a ramp as the matrix.
page make_page(int dpi) {
  page p;
  const std::size_t w = static_cast<std::size_t>(8.5 * dpi), h = static_cast<std::size_t>(11 * dpi);
  p.image = {g::pixel_format::gray_8, w, h, dpi, dpi};
  std::uint32_t seed = 1;
  p.lines.assign(h, std::vector<std::uint8_t>(w));
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double v = 140 + 90 * std::sin(static_cast<double>(x) * 300 / dpi / 157) *
                                 std::cos(static_cast<double>(y) * 300 / dpi / 211);
      p.lines[y][x] = static_cast<std::uint8_t>(v + static_cast<double>(seed >> 29));
    }
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) p.dither[r][c] = static_cast<std::uint8_t>(16 * r + c);
  return p;
}

const page& page_at(int dpi) {
  static const page p300 = make_page(300), p600 = make_page(600), p200 = make_page(200);
  return dpi == 300 ? p300 : dpi == 600 ? p600 : p200;
}

void RasterPage(benchmark::State& state) {
  const page& p = page_at(static_cast<int>(state.range(0)));
  std::string out;
  for (auto _ : state) {
    g::raster_printer printer;
    out.clear();
    g::raster_job_start(printer, qv::family_id::hp, {8.5, 11}, out);
    g::raster_page_start(printer, p.image, p.dither, out);
    for (const auto& l : p.lines) g::raster_page_line(printer, l.data(), out);
    g::raster_page_end(printer, out);
    g::raster_job_end(printer, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(RasterPage)->ArgName("dpi")->Arg(300)->Arg(600)->Arg(200)->Unit(benchmark::kMillisecond);

void RasterPageByPlainRules(benchmark::State& state) {
  const page& p = page_at(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        qv::test::reference_raster_job(qv::family_id::hp, {8.5, 11}, p.image, p.lines, p.dither));
}
BENCHMARK(RasterPageByPlainRules)
    ->ArgName("dpi")
    ->Arg(300)
    ->Arg(600)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
