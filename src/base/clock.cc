// SPDX-License-Identifier: Apache-2.0
#include "base/clock.h"

#include <cstdint>

namespace qv {

// Turns moments into local calendar readings and decimal text into moments, keeping no state of
// its own between calls.
clock_reading local_reading(time_t moment) {
  tm t{};
  if (!localtime_r(&moment, &t)) {
    const time_t now = time(nullptr);
    localtime_r(&now, &t);
  }
  return clock_reading{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour,        t.tm_min,     t.tm_sec > 59 ? 59 : t.tm_sec};
}

bool epoch_seconds(const char* text, time_t* moment) {
  if (!text || !*text) return false;
  constexpr int64_t last = 253402300799;  // 9999-12-31 23:59:59 UTC
  int64_t seconds = 0;
  for (const char* p = text; *p; ++p) {
    // Checking before the multiplication keeps it from overflowing, since `seconds` is then at
    // most `last`; the check after the loop covers the final digit.
    if (*p < '0' || *p > '9' || seconds > last) return false;
    seconds = seconds * 10 + (*p - '0');
  }
  if (seconds > last) return false;
  *moment = static_cast<time_t>(seconds);
  return true;
}

}  // namespace qv
