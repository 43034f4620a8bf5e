// SPDX-License-Identifier: Apache-2.0
// Readings of the local wall clock: the record every front end and the
// platform seam use, the conversion of a moment into it, and the fixed
// moment a SOURCE_DATE_EPOCH value names.
#pragma once

#include <ctime>

namespace qv {

// A reading of the local wall clock, to the second.
struct clock_reading {
  int year;    // full year, e.g. 2026
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59
};

// The local reading of `moment` (seconds since 1970, in the time zone of
// the process). A leap second reads as the last second of its minute; a
// moment the system cannot convert reads as the present moment.
clock_reading local_reading(time_t moment);

// A SOURCE_DATE_EPOCH value as whole seconds since 1970: false when `text`
// is nullptr, empty, holds anything but the digits 0 to 9, or is past the
// last second of the year 9999 (a later year does not fit the reading's
// int in every time zone's conversion).
bool epoch_seconds(const char* text, time_t* moment);

}  // namespace qv
