// The running percentage on the console.
//
// Each update is the value as "%6.1f%%" followed by seven BS, so the next one
// overwrites it. When the console is not a terminal every update is written.
// On a terminal an update is written only when its text differs from the one
// shown, and the console is flushed at most every 100 ms, so the display
// moves without a flood of identical bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text_stream.h"

namespace qv {

struct progress_display {
  bool terminal = false;     // the console is a terminal
  double tenths = -1;        // the value of `text`, in tenths of a percent
  char text[24] = {};        // the last update's text, BS included
  size_t length = 0;
  bool shown = false;        // `text` is what the terminal shows
  uint64_t last_flush_ms = 0;
};

// The percentage of `total` bytes of a file of `size` bytes, computed as a
// single-precision value: total / size in double precision, times 100.0.
// A size of 0 or less, which cannot be measured against, gives 100.0.
float percentage_of(uint64_t total, int64_t size);

// Writes `value` as "%6.1f%%" into `text` (at least 24 bytes); returns the
// length.
size_t format_percentage(char* text, float value);

// Starts a file's display: nothing is shown yet.
void progress_begin(progress_display* p, bool terminal);
// Shows `value` after a line.
void progress_update(progress_display* p, out_stream* console, float value);

}  // namespace qv
