// SPDX-License-Identifier: Apache-2.0
#include "pages/progress.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/services.h"

namespace qv {

float percentage_of(uint64_t total, int64_t size) {
  if (size <= 0) return 100.0f;
  const float t = static_cast<float>(total);
  return static_cast<float>(static_cast<double>(t) / static_cast<double>(size) * 100.0);
}

size_t format_percentage(char* text, float value) {
  // value * 10 is exact in double precision, and rounding it to the nearest
  // integer, ties to even, is what "%.1f" does with the value.
  const double tenths = std::nearbyint(static_cast<double>(value) * 10.0);
  if (!(tenths >= 0.0 && tenths < 100000.0)) {
    int n = std::snprintf(text, 48, "%6.1f%%", static_cast<double>(value));
    return static_cast<size_t>(n);
  }
  unsigned r = static_cast<unsigned>(tenths);
  char digits[8];
  int k = 0;
  digits[k++] = static_cast<char>('0' + r % 10);
  digits[k++] = '.';
  r /= 10;
  do {
    digits[k++] = static_cast<char>('0' + r % 10);
    r /= 10;
  } while (r);
  size_t n = 0;
  for (int pad = 6 - k; pad > 0; --pad) text[n++] = ' ';
  while (k) text[n++] = digits[--k];
  text[n++] = '%';
  text[n] = '\0';
  return n;
}

namespace {

double tenths_of(float value) { return std::nearbyint(static_cast<double>(value) * 10.0); }

// Makes `text` show `value`, unless it shows it already.
void set_text(progress_display* p, float value) {
  const double tenths = tenths_of(value);
  if (tenths == p->tenths && p->length != 0) return;
  const size_t n = format_percentage(p->text, value);
  std::memcpy(p->text + n, "\b\b\b\b\b\b\b", 7);
  p->length = n + 7;
  p->tenths = tenths;
  p->shown = false;
}

// The least total above `total` whose value shows other tenths than
// `tenths`, the value of `total`: a doubling search, then a halving one.
uint64_t next_change(uint64_t total, int64_t size, double tenths) {
  constexpr uint64_t top = UINT64_MAX;
  if (size <= 0) return top;  // always 100.0
  uint64_t lo = total, hi = total, step = 1;
  for (;;) {
    hi = top - lo > step ? lo + step : top;
    if (tenths_of(percentage_of(hi, size)) != tenths) break;
    if (hi == top) return top;
    lo = hi;
    step *= 2;
  }
  while (hi - lo > 1) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (tenths_of(percentage_of(mid, size)) != tenths) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

}  // namespace

void progress_begin(progress_display* p, bool terminal, int64_t size) {
  p->terminal = terminal;
  p->tenths = -1;
  p->length = 0;
  p->shown = false;
  p->size = size;
  p->next_total = 0;
}

void progress_retext(progress_display* p, uint64_t total) {
  set_text(p, percentage_of(total, p->size));
  p->next_total = next_change(total, p->size, p->tenths);
}

void progress_show(progress_display* p, out_stream* console) {
  if (!p->terminal) {
    out_raw(console, p->text, p->length);
    return;
  }
  if (p->shown) return;
  out_raw(console, p->text, p->length);
  p->shown = true;
  const uint64_t now = os_monotonic_ms(*console->svc);
  if (now - p->last_flush_ms >= 100) {
    out_flush(console);
    p->last_flush_ms = now;
  }
}

}  // namespace qv
