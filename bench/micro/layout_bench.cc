// Page layout of lines without TABs in one pass: plain lines as bytes and
// as UTF-8, lines of mostly accented letters as UTF-8 sixteen bytes and one
// character at a time, and the same lines as bytes.
#include <benchmark/benchmark.h>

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

void LayOutAccentedLinesByCharacters(benchmark::State& state) {
  qvbench::lay_out_file_lines(state, accented().text, accented().starts, true,
                              qv::utf8_block::character);
}
BENCHMARK(LayOutAccentedLinesByCharacters);

}  // namespace
