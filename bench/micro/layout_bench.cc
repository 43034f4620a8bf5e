// SPDX-License-Identifier: Apache-2.0
// Page layout of lines without TABs in one pass: plain lines as bytes and
// as UTF-8, lines of mostly accented letters as UTF-8 sixteen bytes and one
// character at a time, and the same lines as bytes; and accented text
// converted a stretch at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "micro/line_corpus.h"

namespace {

struct lines {
  std::string text;
  std::vector<size_t> starts;
  explicit lines(std::string t) : text(std::move(t)), starts(qvbench::line_starts(text)) {
    text.append(64, '\0');  // what a stream buffer has behind its bytes
  }
};

const lines& plain() {
  static const lines c(qvbench::prose_text(1 << 20));
  return c;
}
const lines& accented() {
  static const lines c(qvbench::accented_text(1 << 20));
  return c;
}

void LayOutFileLines(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, plain().text, plain().starts);
}
BENCHMARK(LayOutFileLines);

void LayOutFileLinesAsUtf8(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, plain().text, plain().starts, true);
}
BENCHMARK(LayOutFileLinesAsUtf8);

void LayOutAccentedLinesAsBytes(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, accented().text, accented().starts);
}
BENCHMARK(LayOutAccentedLinesAsBytes);

void LayOutAccentedLinesAsUtf8(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, accented().text, accented().starts, true);
}
BENCHMARK(LayOutAccentedLinesAsUtf8);

void LayOutAccentedLinesIn16ByteBlocks(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, accented().text, accented().starts, true,
                              qv::utf8_block::sixteen);
}
BENCHMARK(LayOutAccentedLinesIn16ByteBlocks);

void LayOutAccentedLinesIn32ByteBlocks(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, accented().text, accented().starts, true,
                              qv::utf8_block::thirty_two);
}
BENCHMARK(LayOutAccentedLinesIn32ByteBlocks);

void LayOutAccentedLinesByCharacters(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, accented().text, accented().starts, true,
                              qv::utf8_block::character);
}
BENCHMARK(LayOutAccentedLinesByCharacters);

// Converting accented text a stretch of 4096 bytes at a time, as a print
// job converts its stretches (of 16 KiB) before laying out their lines as
// bytes, in each way.
void ConvertAccentedStretches(benchmark::State& state) {
  const qv::utf8_block way = static_cast<qv::utf8_block>(state.range(0));
  if (way > qv::widest_utf8_block()) {
    state.SkipWithError("the processor has no such blocks");
    return;
  }
  const std::string& text = accented().text;
  const size_t size = text.size() - 64;
  const qv::charset_forms* forms = qv::forms_of(qv::charset_id::cp437);
  constexpr size_t stretch = 4096;
  std::vector<char> out(qv::utf8_growth_limit(stretch) + 64);
  size_t at = 0, bytes = 0;
  for (auto _ : state) {
    const size_t n = std::min(stretch, size - at);
    benchmark::DoNotOptimize(qv::convert_utf8_text(text.data() + at, n, out.data(), forms, way));
    benchmark::ClobberMemory();
    bytes += n;
    at = at + n == size ? 0 : at + n;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ConvertAccentedStretches)->ArgName("block")->Arg(64)->Arg(32)->Arg(16)->Arg(0);

}  // namespace
