// SPDX-License-Identifier: Apache-2.0
// How long quivan-preview takes over 1000 pages of the formatter's streams:
// the interpretation alone, and the interpretation with the PDF written.
// Run it on one core: taskset -c 0 quivan_preview_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "preview/interpret.h"
#include "preview/render.h"
#include "support.h"
#include "support/whole_stream.h"

namespace {

using namespace qv::preview;

// The whole layout at once, through pdf_writer.
std::string write_pdf(const layout& l, const std::string& path, const std::string& title) {
  pdf_writer pdf(path, title);
  for (const sheet& s : l.sheets) {
    if (!pdf.error().empty()) break;
    pdf.add(s);
  }
  return pdf.close(letter_paper);
}

// 1000 pages of 75 lines of 86 characters, as the formatter writes them.
const std::string& thousand_pages(family fam) {
  static std::string streams[3];
  std::string& s = streams[static_cast<int>(fam)];
  if (s.empty()) {
    std::vector<std::vector<std::string>> pages(1000);
    int n = 0;
    for (auto& page : pages)
      for (int i = 0; i < 75; ++i)
        page.push_back(
            std::to_string(100000 + ++n) +
            " The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.");
    testing::formatter_bytes f;
    f.fam = fam;
    s = f.stream(pages);
  }
  return s;
}

void interpret_only(benchmark::State& state, family fam) {
  const std::string& s = thousand_pages(fam);
  for (auto _ : state) benchmark::DoNotOptimize(interpret(s, fam, letter_paper));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void to_pdf(benchmark::State& state, family fam) {
  const std::string& s = thousand_pages(fam);
  for (auto _ : state) {
    const layout l = interpret(s, fam, letter_paper);
    if (!write_pdf(l, "/dev/null", "bench").empty())
      state.SkipWithError("the PDF could not be written");
  }
}

BENCHMARK_CAPTURE(interpret_only, epson, family::epson)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(interpret_only, hp, family::hp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(to_pdf, epson, family::epson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(to_pdf, hp, family::hp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
