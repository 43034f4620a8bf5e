// SPDX-License-Identifier: Apache-2.0
#include "micro/line_corpus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "printer/profiles.h"
#include "run/settings.h"

namespace qvbench {

namespace {

// Builds repeatable text and times the page layout over it. The text builders each draw from an
// lcg with a fixed seed, and line_starts cuts their result into lines. lay_out_file_lines sets up
// a new bench_run, whose output goes to discard, and feeds it one line an iteration, going back to
// the first after the last. Starts have to be taken before a caller pads the text with zeros, or
// the padding would count as a last line.
const char* const words[] = {"the",    "of",     "and",     "to",     "in",    "is",    "that",
                             "for",    "it",     "printer", "page",   "line",  "file",  "buffer",
                             "margin", "header", "footer",  "value",  "index", "count", "struct",
                             "int",    "char",   "return",  "static", "const", "void",  "size_t"};

// A small fixed generator: the same text everywhere.
struct lcg {
  uint32_t state;
  // The state wraps at 32 bits, and its low eight bits are dropped because they repeat with short
  // periods in such a generator. From state 1 the new state is 1015568748, shifted 3967065, so
  // next(5) gives 0. n must not be 0.
  uint32_t next(uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

std::string word_run(lcg* g, uint32_t most) {
  std::string s;
  for (uint32_t i = 0, n = 1 + g->next(most); i < n; ++i) {
    if (i) s += ' ';
    s += words[g->next(sizeof words / sizeof *words)];
  }
  return s;
}

// Reports the full count, so that the caller sees a complete write.
long discard(void*, int, const void*, size_t n) { return static_cast<long>(n); }

}  // namespace

std::string source_text(size_t bytes) {
  lcg g{1};
  std::string text;
  while (text.size() < bytes) {
    text += std::string(g.next(5), '\t') + word_run(&g, 9) + (g.next(10) ? " " : "\t") + "/* " +
            words[g.next(10)] + " */\n";
  }
  return text;
}

std::string prose_text(size_t bytes) {
  lcg g{2};
  std::string text;
  while (text.size() < bytes) text += word_run(&g, 14) + "\n";
  return text;
}

std::string accented_text(size_t bytes) {
  static const char* const plain[] = {"e", "t", "a", "o", "i", "n", "s", "h", "r", "d", "l"};
  static const char* const accented[] = {"\xc3\xa9", "\xc3\xa8", "\xc3\xaa", "\xc3\xa0",
                                         "\xc3\xa7", "\xc3\xb4", "\xc3\xbc", "\xc3\xb6",
                                         "\xc3\x9f", "\xc3\xb1", "\xc5\x93", "\xc5\x99",
                                         "\xc5\xa1", "\xc4\x8d", "\xc5\x82", "\xc3\xb8"};
  static const char* const punctuation[] = {
      ", ", ". ", " \xe2\x80\x93 ", "\xe2\x80\x99", " \xe2\x80\x9c", "\xe2\x80\x9d "};
  lcg g{3};
  std::string text;
  while (text.size() < bytes) {
    // 0 to 12 words, so some lines are empty.
    for (uint32_t w = 0, words = g.next(13); w < words; ++w) {
      // About three letters in five are accented. The limits 16 and 11 are the lengths of the two
      // tables and have to follow them.
      for (uint32_t i = 0, n = 1 + g.next(9); i < n; ++i)
        text += g.next(5) < 3 ? accented[g.next(16)] : plain[g.next(11)];
      text += g.next(7) == 0 ? punctuation[g.next(6)] : " ";
    }
    text += "\n";
  }
  return text;
}

std::vector<size_t> line_starts(const std::string& text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  // Text without a final newline still needs its end as the last entry: "ab\nc" gives 0, 3, 4,
  // while "ab\n" has its 3 already.
  if (starts.back() != text.size()) starts.push_back(text.size());
  return starts;
}

bench_run::bench_run() : rs(std::make_unique<qv::run_state>()) {
  svc = *os.record();
  svc.write = discard;
  os.clock = qv::clock_reading{2026, 12, 22, 16, 21, 5};
  os.env["QV_LINES"] = "75";
  os.env["QV_OFFSET"] = "5";
  qv::reset_run_state(rs.get());
  // Points into this object, so a bench_run has to stay where it was built.
  rs->svc = &svc;
  qv::out_attach(&rs->console, svc, qv::console_handle);
  qv::out_attach(&rs->destination, svc, 3);
  os.handles[3] = {"PRN", 0, false};
  std::strcpy(rs->layout.print_dtg, "12/22/26 16:21:05");
  std::strcpy(rs->layout.date_text, "12/22/26");
  std::strcpy(rs->layout.time_text, "14:07:08");
  std::strcpy(rs->file.file_name, "MIXED.TXT");
  qv::run_settings settings;
  qv::read_settings(svc, &settings);
  qv::select_printer(&rs->layout.printer, &rs->console, *settings.family);
  rs->layout.left_offset = settings.left_offset;
  qv::set_up_pages(&rs->layout, &rs->console, settings.lines_per_page, false);
  qv::first_page_header(&rs->layout, &kept);
}

void lay_out_file_lines(benchmark::State& state, const std::string& text,
                        const std::vector<size_t>& starts, bool utf8, qv::utf8_block widest) {
  bench_run run;
  // The smaller wins: `widest` can narrow the blocks but not go beyond what the run was set up
  // with.
  run.rs->layout.utf8_blocks = std::min(widest, run.rs->layout.utf8_blocks);
  const qv::charset_forms* forms =
      utf8 ? qv::forms_of(run.rs->layout.printer.family->charset) : nullptr;
  // Each line starts where the one before ended, as in a print job, so
  // that a line waits for the one before as it does there.
  size_t i = 0, at = 0, bytes = 0;
  for (auto _ : state) {
    const size_t n = starts[i + 1] - starts[i];
    const qv::line_taken taken =
        qv::layout_file_line(&run.rs->layout, &run.kept, text.data() + at, n, forms);
    at += taken.consumed;
    bytes += n;
    // The last entry is an end, not a line: with starts 0, 3, 4 the index takes 0 and 1, and at 2
    // both it and the offset return to 0.
    if (++i + 1 == starts.size()) i = at = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace qvbench
