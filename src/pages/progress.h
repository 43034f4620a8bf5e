// SPDX-License-Identifier: Apache-2.0
// The running percentage on the console.
//
// Each update is the value as "%6.1f%%" followed by seven BS, so the next one
// overwrites it. When the console is not a terminal every update is written.
// On a terminal an update is written only when its text differs from the one
// shown, and the console is flushed at most every 100 ms (by the clock of the
// console's services), so the display
// moves without a flood of identical bytes.
//
// The value shown never falls as the byte total grows, so the display keeps
// the least total that shows another value and builds no text below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/text_stream.h"

namespace qv {

struct progress_display {
  bool terminal = false;  // the console is a terminal
  double tenths = -1;     // the value of `text`, in tenths of a percent
  char text[56] = {};     // the last update's text, BS included
  size_t length = 0;
  bool shown = false;  // `text` is what the terminal shows
  uint64_t last_flush_ms = 0;
  int64_t size = 0;         // the file's size, for progress_after_line
  uint64_t next_total = 0;  // the least byte total whose value is not `text`'s
};

// The percentage of `total` bytes of a file of `size` bytes, computed as a
// single-precision value: total / size in double precision, times 100.0.
// A size of 0 or less, which cannot be measured against, gives 100.0.
float percentage_of(uint64_t total, int64_t size);

// Writes `value` as "%6.1f%%" into `text` (at least 48 bytes, which holds
// any float); returns the length.
size_t format_percentage(char* text, float value);

// Starts a file's display for a file of `size` bytes: nothing is shown yet.
void progress_begin(progress_display* p, bool terminal, int64_t size = 0);

// Builds `text` for a byte total of the file and finds the next total that
// changes it.
void progress_retext(progress_display* p, uint64_t total);
// Writes `text` by the rule for the console.
void progress_show(progress_display* p, out_stream* console);

// Shows the percentage of `total` bytes of the file, percentage_of(total,
// size), after a line.
inline void progress_after_line(progress_display* p, out_stream* console, uint64_t total) {
  if (total >= p->next_total) progress_retext(p, total);
  if (!p->terminal && p->length <= 16 && console->used + 16 <= stream_buffer_size) {
    std::memcpy(console->buf + console->used, p->text, 16);
    console->used += p->length;
    return;
  }
  if (!p->terminal || !p->shown) progress_show(p, console);
}

}  // namespace qv
