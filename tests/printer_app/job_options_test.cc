// SPDX-License-Identifier: Apache-2.0
// The job's options as IPP sends them, read into the run's settings: each
// value at its bounds, the defaults when none is given, and every value the
// attributes do not support refused with the attribute named.
#include "printer_app/job_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qv::papp::option_values;

const qv::printer_family& hp() { return *qv::family_by_name("hp"); }

TEST(JobOptions, ValuesBecomeTheRunSettings) {
  struct row {
    const char* name;
    option_values values;
    int lines, margin;
    qv::input_encoding input;
  };
  const row rows[] = {
      {"defaults", {nullptr, nullptr, nullptr}, 75, 0, qv::input_encoding::utf8},
      {"all given", {"40", "6", "bytes"}, 40, 6, qv::input_encoding::bytes},
      {"lowest lines, no margin", {"8", "0", "utf-8"}, 8, 0, qv::input_encoding::utf8},
      {"highest values", {"32767", "999", nullptr}, 32767, 999, qv::input_encoding::utf8},
      {"input in capitals", {nullptr, nullptr, "UTF-8"}, 75, 0, qv::input_encoding::utf8},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qv::run_settings s{};
    s.spool_dir = "left over";
    char why[128] = "";
    ASSERT_TRUE(qv::papp::job_settings(hp(), r.values, &s, why, sizeof why)) << why;
    EXPECT_EQ(s.family, &hp());
    EXPECT_EQ(s.lines_per_page, r.lines);
    EXPECT_EQ(s.left_offset, r.margin);
    EXPECT_EQ(s.input, r.input);
    EXPECT_TRUE(s.first_sheet_fresh);
    EXPECT_EQ(s.spool_dir, nullptr);
    EXPECT_EQ(s.queue_program, nullptr);
  }
}

TEST(JobOptions, UnsupportedValuesAreRefusedByName) {
  struct row {
    const char* name;
    option_values values;
    const char* attribute;
  };
  const row rows[] = {
      {"lines below 8", {"7", nullptr, nullptr}, "quivan-body-lines"},
      {"lines above the range", {"32768", nullptr, nullptr}, "quivan-body-lines"},
      {"lines not a number", {"many", nullptr, nullptr}, "quivan-body-lines"},
      {"lines with trailing text", {"40x", nullptr, nullptr}, "quivan-body-lines"},
      {"lines empty", {"", nullptr, nullptr}, "quivan-body-lines"},
      {"negative margin", {nullptr, "-1", nullptr}, "quivan-left-margin"},
      {"margin above the range", {nullptr, "1000", nullptr}, "quivan-left-margin"},
      {"margin far beyond", {nullptr, "99999999999", nullptr}, "quivan-left-margin"},
      {"unknown input", {nullptr, nullptr, "latin-1"}, "quivan-input-text"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qv::run_settings s{};
    char why[128] = "";
    EXPECT_FALSE(qv::papp::job_settings(hp(), r.values, &s, why, sizeof why));
    EXPECT_NE(std::string(why).find(r.attribute), std::string::npos) << why;
  }
}

}  // namespace
