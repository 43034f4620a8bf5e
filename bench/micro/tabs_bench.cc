// Tab expansion: expand_tabs alone, and the expansion fused into the layout
// of file lines against expanding first and laying out afterwards.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "micro/line_corpus.h"
#include "pages/tabs.h"

namespace {

using qvbench::bench_run;

struct tabbed_lines {
  std::string text = qvbench::source_text(1 << 20);
  std::vector<size_t> starts = qvbench::line_starts(text);
  std::vector<std::string> lines;
  tabbed_lines() {
    for (size_t i = 0; i + 1 < starts.size(); ++i)
      lines.push_back(text.substr(starts[i], starts[i + 1] - starts[i]));
    text.append(64, '\0');  // what a stream buffer has behind its bytes
  }
};

const tabbed_lines& corpus() {
  static const tabbed_lines c;
  return c;
}

void ExpandTabs(benchmark::State& state) {
  const auto& c = corpus();
  char target[qv::expansion_buffer_size];
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& line = c.lines[i];
    benchmark::DoNotOptimize(qv::expand_tabs(target, line.c_str(), 8));
    bytes += line.size();
    if (++i == c.lines.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ExpandTabs);

void LayOutTabbedLinesInOnePass(benchmark::State& state) {
  const auto& c = corpus();
  qvbench::lay_out_file_lines(state, c.text, c.starts);
}
BENCHMARK(LayOutTabbedLinesInOnePass);

void ExpandThenLayOutTabbedLines(benchmark::State& state) {
  const auto& c = corpus();
  bench_run run;
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& line = c.lines[i];
    const size_t n = qv::expand_tabs(run.rs->expansion_buffer, line.c_str(), 8);
    qv::layout_line(run.rs.get(), run.rs->expansion_buffer, n);
    bytes += line.size();
    if (++i == c.lines.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ExpandThenLayOutTabbedLines);

}  // namespace
