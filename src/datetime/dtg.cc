// SPDX-License-Identifier: Apache-2.0
#include "datetime/dtg.h"

namespace qv {

namespace {

// Writes three two-digit fields joined by `sep`, as "%02d<sep>%02d<sep>%02d"
// does for values from 0 to 255.
char* three_fields(char* text, unsigned a, unsigned b, unsigned c, char sep) {
  const unsigned v[3] = {a, b, c};
  char* p = text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) *p++ = sep;
    if (v[i] >= 100) *p++ = static_cast<char>('0' + v[i] / 100);
    *p++ = static_cast<char>('0' + v[i] / 10 % 10);
    *p++ = static_cast<char>('0' + v[i] % 10);
  }
  *p = '\0';
  return p;
}

}  // namespace

char* format_date(char* text, const date_record& date) {
  const unsigned short_year = (date.years_since_1980 + 80u) % 100u;
  return three_fields(text, date.month, date.day, short_year, '/');
}

char* format_time(char* text, const time_record& time) {
  return three_fields(text, time.hour, time.minute, time.second, ':');
}

void unpack_file_stamp(uint16_t time_word, uint16_t date_word, date_record* date,
                       time_record* time) {
  date->years_since_1980 = static_cast<uint8_t>(date_word >> 9);
  date->month = static_cast<uint8_t>((date_word >> 5) & 0x0F);
  date->day = static_cast<uint8_t>(date_word & 0x1F);
  time->hour = static_cast<uint8_t>(time_word >> 11);
  time->minute = static_cast<uint8_t>((time_word >> 5) & 0x3F);
  time->second = static_cast<uint8_t>((time_word & 0x1F) * 2);
}

file_stamp pack_file_stamp(const clock_reading& t) {
  clock_reading c = t;
  if (c.year < 1980) c = clock_reading{1980, 1, 1, 0, 0, 0};
  if (c.year > 2107) c = clock_reading{2107, 12, 31, 23, 59, 58};
  return {static_cast<uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2),
          static_cast<uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day)};
}

void fill_from_clock(const clock_reading& now, date_record* date, time_record* time) {
  int years = now.year - 1980;
  if (years < 0 || years > 255) years = ((years % 100) + 100) % 100;
  date->years_since_1980 = static_cast<uint8_t>(years);
  date->month = static_cast<uint8_t>(now.month);
  date->day = static_cast<uint8_t>(now.day);
  time->hour = static_cast<uint8_t>(now.hour);
  time->minute = static_cast<uint8_t>(now.minute);
  time->second = static_cast<uint8_t>(now.second);
  time->hundredths = 0;
}

}  // namespace qv
