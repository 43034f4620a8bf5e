// SPDX-License-Identifier: Apache-2.0
#include "run/settings.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "pages/utf8_blocks.h"
#include "support/scripted_run.h"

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

TEST(SimdSetting, CanOnlyLowerTheProcessorsChoice) {
  const qv::utf8_block widest = qv::widest_utf8_block();
  const auto capped = [widest](qv::utf8_block cap) { return cap < widest ? cap : widest; };
  struct row {
    const char* value;
    qv::utf8_block blocks;
  } rows[] = {
      {nullptr, widest},
      {"avx512", capped(qv::utf8_block::sixty_four)},
      {"avx2", capped(qv::utf8_block::thirty_two)},
      {"ssse3", capped(qv::utf8_block::sixteen)},
      {"none", qv::utf8_block::character},
      {"AVX2", widest},
      {"", widest},
      {"avx2 ", widest},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value ? r.value : "(unset)");
    EXPECT_EQ(qv::utf8_blocks_for(r.value), r.blocks);
  }
}

class SimdFromTheEnvironment : public qvtest::scripted_run {};

TEST_F(SimdFromTheEnvironment, IsReadThroughTheServices) {
  EXPECT_EQ(settings().simd, nullptr);
  os.env["QV_SIMD"] = "none";
  EXPECT_STREQ(settings().simd, "none");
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
