// SPDX-License-Identifier: Apache-2.0
// The percentage after every line of a 100 MB file of 34-byte lines: the
// display that builds text only where the value changes, and the
// formatting alone against printf.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "micro/line_corpus.h"
#include "pages/progress.h"

namespace {

using qvbench::bench_run;

constexpr int64_t file_size = 100000000;
constexpr uint64_t line_length = 34;

void ProgressAfterLine(benchmark::State& state) {
  bench_run run;
  qv::progress_display p;
  qv::progress_begin(&p, state.range(0) != 0, file_size);
  uint64_t total = 0;
  for (auto _ : state) {
    total = total < file_size ? total + line_length : 0;
    qv::progress_after_line(&p, &run.rs->console, total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ProgressAfterLine)->ArgName("terminal")->Arg(0)->Arg(1);

void FormatPercentage(benchmark::State& state) {
  char text[48];
  uint64_t total = 0;
  for (auto _ : state) {
    total = total < file_size ? total + line_length : 0;
    benchmark::DoNotOptimize(qv::format_percentage(text, qv::percentage_of(total, file_size)));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(FormatPercentage);

void PrintfPercentage(benchmark::State& state) {
  char text[48];
  uint64_t total = 0;
  for (auto _ : state) {
    total = total < file_size ? total + line_length : 0;
    benchmark::DoNotOptimize(std::snprintf(
        text, sizeof text, "%6.1f%%",
        static_cast<double>(qv::percentage_of(total, file_size))));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(PrintfPercentage);

}  // namespace
