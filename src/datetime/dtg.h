// SPDX-License-Identifier: Apache-2.0
// Date and time records and their text forms.
//
// A date_record holds years since 1980, month and day; a time_record hour,
// minute, second and hundredths. Both are rendered with every field in two
// digits (MM/DD/YY and HH:MM:SS), taking each value as it stands,
// without range checks, so a damaged stamp's hour 25 shows as 25.
#pragma once

#include <cstdint>

#include "base/clock.h"

namespace qv {

struct date_record {
  uint8_t years_since_1980;
  uint8_t month;  // 1 is January
  uint8_t day;
};

struct time_record {
  uint8_t hour;  // 24-hour clock
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;  // always 0 in this program
};

// Renders `date` as MM/DD/YY into `text` (at least 9 bytes) and returns the
// position of the terminating NUL.
char* format_date(char* text, const date_record& date);
// Renders `time` as HH:MM:SS into `text` (at least 9 bytes), likewise.
char* format_time(char* text, const time_record& time);

// Unpacks a directory stamp. The hundredths of `time` are left as they are.
void unpack_file_stamp(uint16_t time_word, uint16_t date_word, date_record* date,
                       time_record* time);

// A directory stamp: the two packed words of a file's date and time.
struct file_stamp {
  uint16_t time_word;  // hour<<11 | minute<<5 | second/2
  uint16_t date_word;  // (year-1980)<<9 | month<<5 | day
};

// Packs a local time into directory-stamp words; years before 1980 give
// 1980-01-01 00:00:00 and years after 2107 give 2107-12-31 23:59:58, the
// ends of what the words hold.
file_stamp pack_file_stamp(const clock_reading& t);

// Fills the records from a clock reading; hundredths become 0. A year
// outside 1980..2235, which the record cannot hold, is stored as the year
// inside that range with the same last two digits, so the text stays right.
void fill_from_clock(const clock_reading& now, date_record* date, time_record* time);

}  // namespace qv
