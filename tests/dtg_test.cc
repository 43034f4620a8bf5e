// SPDX-License-Identifier: Apache-2.0
#include "datetime/dtg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qv::date_record;
using qv::time_record;

// The year is counted from 1980 and shown without its century: 19 gives 99, 20 gives 00, and 127
// is 2107, shown as 07. Months and days are not checked, so a zero or a month 15 is printed as it
// stands.
TEST(DateText, RendersEveryFieldInTwoDigits) {
  struct row {
    const char* name;
    date_record date;
    const char* text;
  } rows[] = {
      {"last day of 1999", {19, 12, 31}, "12/31/99"},
      {"first day of 2000", {20, 1, 1}, "01/01/00"},
      {"leap day 1988", {8, 2, 29}, "02/29/88"},
      {"1987 example", {7, 3, 5}, "03/05/87"},
      {"empty stamp", {0, 0, 0}, "00/00/80"},
      {"2026", {46, 12, 22}, "12/22/26"},
      {"damaged month and day", {127, 15, 31}, "15/31/07"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    char text[20];
    char* end = qv::format_date(text, r.date);
    EXPECT_STREQ(text, r.text);
    // The returned pointer is at the closing null, where a caller can go on writing.
    EXPECT_EQ(end, text + 8);
  }
}

TEST(TimeText, RendersTheTwentyFourHourClockUnchecked) {
  struct row {
    time_record time;
    const char* text;
  } rows[] = {
      {{23, 59, 59, 0}, "23:59:59"},
      {{0, 0, 0, 0}, "00:00:00"},
      {{14, 7, 9, 0}, "14:07:09"},
      {{25, 63, 62, 0}, "25:63:62"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    char text[10];
    EXPECT_EQ(qv::format_time(text, r.time), text + 8);
    EXPECT_STREQ(text, r.text);
  }
}

TEST(FileStamp, UnpacksTheDirectoryWords) {
  // 14:07:08 on 2026-12-22: seconds are stored halved, so 09 shows as 08.
  const uint16_t time_word = (14 << 11) | (7 << 5) | (9 / 2);
  // The year since 1980 is above bit 9, the month in bits 5 to 8 and the day in the low five.
  const uint16_t date_word = (46 << 9) | (12 << 5) | 22;
  date_record date{};
  // Given values beforehand, so that the 77 shows whether hundredths are left alone.
  time_record time{1, 2, 3, 77};
  qv::unpack_file_stamp(time_word, date_word, &date, &time);
  EXPECT_EQ(date.years_since_1980, 46);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 22);
  EXPECT_EQ(time.hour, 14);
  EXPECT_EQ(time.minute, 7);
  EXPECT_EQ(time.second, 8);
  EXPECT_EQ(time.hundredths, 77) << "hundredths are not the stamp's";

  // With all bits set the fields hold their largest values; the seconds are 31 doubled, 62.
  qv::unpack_file_stamp(0xFFFF, 0xFFFF, &date, &time);
  char text[20];
  qv::format_date(text, date);
  EXPECT_STREQ(text, "15/31/07");
  qv::format_time(text, time);
  EXPECT_STREQ(text, "31:63:62");
}

// 2235 and 2236 are 255 and 256 years after 1980, on either side of what a byte holds; 1970 and
// 1899 lie before it.
TEST(ClockFill, KeepsTheLastTwoDigitsOfAnyYear) {
  struct row {
    int year;
    const char* text;
  } rows[] = {{1980, "01/02/80"}, {2026, "01/02/26"}, {2235, "01/02/35"},
              {1970, "01/02/70"}, {2236, "01/02/36"}, {1899, "01/02/99"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.year);
    date_record date{};
    // Starts at 9 so that the zero below must have been written; unpack_file_stamp leaves this
    // field alone.
    time_record time{9, 9, 9, 9};
    qv::fill_from_clock({r.year, 1, 2, 3, 4, 5}, &date, &time);
    char text[20];
    qv::format_date(text, date);
    EXPECT_STREQ(text, r.text);
    EXPECT_EQ(time.hundredths, 0);
  }
}

}  // namespace
