// SPDX-License-Identifier: Apache-2.0
// Tab expansion fused into the one-pass layout of source lines, most of
// them indented with TABs, as bytes and as UTF-8.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "micro/line_corpus.h"

namespace {

struct tabbed_lines {
  std::string text = qvbench::source_text(1 << 20);
  std::vector<size_t> starts = qvbench::line_starts(text);
  tabbed_lines() { text.append(64, '\0'); }  // what a stream buffer has behind its bytes
};

const tabbed_lines& corpus() {
  static const tabbed_lines c;
  return c;
}

void LayOutTabbedLinesInOnePass(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, corpus().text, corpus().starts);
}
BENCHMARK(LayOutTabbedLinesInOnePass);

void LayOutTabbedLinesAsUtf8(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, corpus().text, corpus().starts, true);
}
BENCHMARK(LayOutTabbedLinesAsUtf8);

}  // namespace
