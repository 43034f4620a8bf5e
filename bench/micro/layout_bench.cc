// Page layout of lines without TABs: the one-pass layout of file lines, and
// layout_line on the same lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "micro/line_corpus.h"

namespace {

using qvbench::bench_run;

struct plain_lines {
  std::string text = qvbench::prose_text(1 << 20);
  std::vector<size_t> starts = qvbench::line_starts(text);
  plain_lines() { text.append(64, '\0'); }
};

const plain_lines& corpus() {
  static const plain_lines c;
  return c;
}

void LayOutFileLines(benchmark::State& state) {
  const auto& c = corpus();
  qvbench::lay_out_file_lines(state, c.text, c.starts);
}
BENCHMARK(LayOutFileLines);

void LayOutExpandedLines(benchmark::State& state) {
  const auto& c = corpus();
  bench_run run;
  std::vector<std::string> lines;
  for (size_t i = 0; i + 1 < c.starts.size(); ++i)
    lines.push_back(c.text.substr(c.starts[i], c.starts[i + 1] - c.starts[i]));
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    qv::layout_line(run.rs.get(), lines[i].c_str(), lines[i].size());
    bytes += lines[i].size();
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(LayOutExpandedLines);

}  // namespace
