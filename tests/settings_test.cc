// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "driver/text.h"

namespace {

TEST(SettingNumber, ReadsLikeTheSettingsSay) {
  struct row {
    const char* text;
    int16_t value;
  } rows[] = {
      {"66", 66},
      {" 66", 66},
      {"\t\n 5", 5},
      {"66 lines", 66},
      {"+12", 12},
      {"-80", -80},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"5-", 5},
      {"007", 7},
      {"32767", 32767},
      {"32768", 32767},
      {"99999999999", 32767},
      {"-32768", -32768},
      {"-32769", -32768},
      {"-999999999999", -32768},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(qv::parse_setting_number(r.text), r.value);
  }
}

TEST(UpperCase, ChangesOnlyAsciiLetters) {
  char text[] = "notes.txt @a-z\xe9\x7b";
  qv::upper_case(text);
  EXPECT_STREQ(text, "NOTES.TXT @A-Z\xe9\x7b");
}

TEST(CopyText, CutsToTheFieldAndSaysSo) {
  char field[5];
  EXPECT_TRUE(qv::copy_text(field, sizeof field, "abcd"));
  EXPECT_STREQ(field, "abcd");
  EXPECT_FALSE(qv::copy_text(field, sizeof field, "abcde"));
  EXPECT_STREQ(field, "abcd");
}

}  // namespace
