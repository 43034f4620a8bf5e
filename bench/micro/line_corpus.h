// SPDX-License-Identifier: Apache-2.0
// Text for the micro-benchmarks: lines like those of bench/make-inputs.py,
// the same on every run, and a run record whose destination and console
// discard what they are given.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/layout.h"
#include "platform/scripted.h"
#include "run/run_state.h"

namespace qvbench {

// Source lines, most of them indented with TABs.
std::string source_text(size_t bytes);
// Manual-like lines of words, no TABs.
std::string prose_text(size_t bytes);
// UTF-8 lines of words whose letters are mostly accented, with curly quotes
// and dashes now and then, as bench/make-inputs.py writes them.
std::string accented_text(size_t bytes);
// Where each line of `text` starts, and its end.
std::vector<size_t> line_starts(const std::string& text);

// A run set up for the Epson family, 75 lines a page, margin 5, its first
// page begun.
struct bench_run {
  bench_run();
  qv::scripted_platform os;
  qv::services svc{};
  std::unique_ptr<qv::run_state> rs;
  qv::kept_header kept;
};

// Lays out the lines of `text` (starts as line_starts gives them) one an
// iteration, in one pass each, each from where the one before ended, round
// and round; as UTF-8 in the Epson family's set with `utf8`.
// UTF-8 is converted in blocks of at most `widest` bytes, or a character
// at a time, as far as the processor has the instructions.
void lay_out_file_lines(benchmark::State& state, const std::string& text,
                        const std::vector<size_t>& starts, bool utf8 = false,
                        qv::utf8_block widest = qv::utf8_block::sixty_four);

}  // namespace qvbench
