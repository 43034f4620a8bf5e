// SPDX-License-Identifier: Apache-2.0
// The job's options as IPP sends them, read into the run's settings: each
// value at its bounds, the defaults when none is given, and every value the
// attributes do not support refused with the attribute named.
#include "printer_app/options/job_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "printer_app/options/command_line.h"
#include "support/settings_record.h"

namespace {

using qv::printer_app::option_values;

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
    ASSERT_TRUE(qv::printer_app::job_settings(hp(), r.values, &s, why, sizeof why)) << why;
    EXPECT_TRUE(
        qvtest::same_settings(s, qvtest::print_job_settings(&hp(), r.lines, r.margin, r.input)));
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
      {"lines after a blank", {" 12", nullptr, nullptr}, "quivan-body-lines"},
      {"lines with a plus", {"+12", nullptr, nullptr}, "quivan-body-lines"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qv::run_settings s{};
    char why[128] = "";
    EXPECT_FALSE(qv::printer_app::job_settings(hp(), r.values, &s, why, sizeof why));
    EXPECT_NE(std::string(why).find(r.attribute), std::string::npos) << why;
  }
}

// The one check of a default's value, for IPP, the web form, the state
// file and the sub-commands alike: the same rules as a job's.
TEST(JobOptions, DefaultsAreCheckedAsAJobsValuesAre) {
  const struct {
    const char* name;
    const char* option;
    const char* value;
    bool supported;
  } rows[] = {
      {"lines in range", "quivan-body-lines", "60", true},
      {"many leading zeros", "quivan-body-lines", "0000000000000000000000000000000000000100", true},
      {"lines below 8", "quivan-body-lines", "7", false},
      {"trailing text", "quivan-body-lines", "0100x", false},
      {"no value", "quivan-body-lines", "", false},
      {"margin past the range", "quivan-left-margin", "32768", false},
      {"input keyword", "quivan-input-text", "bytes", true},
      {"unknown input", "quivan-input-text", "latin-1", false},
      {"an option of PAPPL's", "print-quality", "anything", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    char why[128] = "";
    EXPECT_EQ(qv::printer_app::check_option_value(r.option, r.value, why, sizeof why), r.supported);
    if (!r.supported) {
      EXPECT_NE(std::string(why).find(r.option), std::string::npos) << why;
    }
  }
}

// PAPPL 1.3's -n never reaches submit; -o copies does. Values of other
// options stay as they are, even one that reads "-n".
TEST(CommandLine, CopiesBecomeAnOptionSubmitReads) {
  const struct {
    const char* name;
    std::vector<std::string> in, out;
  } rows[] = {
      {"-n", {"app", "submit", "-n", "2", "f.txt"}, {"app", "submit", "-o", "copies=2", "f.txt"}},
      {"a title of -n",
       {"app", "submit", "-t", "-n", "f.txt"},
       {"app", "submit", "-t", "-n", "f.txt"}},
      {"after --", {"app", "submit", "--", "-n", "2"}, {"app", "submit", "--", "-n", "2"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> args = r.in;
    qv::printer_app::mend_command_line(&args);
    EXPECT_EQ(args, r.out);
  }
  char why[128];
  EXPECT_FALSE(qv::printer_app::command_line_values_supported(
      {"app", "modify", "-d", "p", "-o", "quivan-body-lines=0100x"}, why, sizeof why));
  EXPECT_TRUE(qv::printer_app::command_line_values_supported(
      {"app", "server", "-o", "server-port=8000", "-o", "quivan-body-lines=60"}, why, sizeof why));
}

// A server option is read from the command line as PAPPL's main loop
// reads -o: several pairs to one -o, quoted values, the last one given.
TEST(CommandLine, AServerOptionIsFoundWhereverAnOGivesIt) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> value;
  } rows[] = {
      {{"app", "devices"}, std::nullopt},
      {{"app", "devices", "-o", "device-discovery=local"}, "local"},
      {{"app", "server", "-o", "log-level=debug device-discovery=local server-port=1"}, "local"},
      {{"app", "server", "-o", "device-discovery='a b'"}, "a b"},
      {{"app", "server", "-o", "device-discovery=all", "-o", "device-discovery=local"}, "local"},
      {{"app", "server", "-o", "device-discovery="}, ""},
      {{"app", "server", "-o", "my-device-discovery=local"}, std::nullopt},
      {{"app", "submit", "-t", "device-discovery=local", "f.txt"}, std::nullopt},
      {{"app", "submit", "--", "-o", "device-discovery=local"}, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.args));
    EXPECT_EQ(qv::printer_app::command_line_option(r.args, "device-discovery"), r.value);
  }
}

}  // namespace

// Which sub-command runs, as PAPPL's main loop finds it: a word that is an
// option's value or a file after "--" is none, whatever it spells (a
// printer named "server" must not make `delete` a server's start).
TEST(CommandLine, TheSubCommandIsFoundAsTheMainLoopFindsIt) {
  const struct {
    std::vector<std::string> args;
    const char* sub_command;
  } rows[] = {
      {{"app", "server", "-o", "log-level=debug"}, "server"},
      {{"app", "-o", "server-port=8000", "server"}, "server"},
      {{"app", "delete", "-d", "server"}, "delete"},
      {{"app", "-d", "server", "status"}, "status"},
      // The main loop takes the words after -d as the printer even when a
      // name is joined to it, once for each letter.
      {{"app", "-dx", "status", "lx300", "jobs"}, "jobs"},
      {{"app", "submit", "--", "server"}, "submit"},
      {{"app", "--", "server"}, ""},
      {{"app", "notes.txt"}, ""},
      {{"app", "-t", "server", "notes.txt"}, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.args));
    EXPECT_EQ(qv::printer_app::sub_command(r.args), r.sub_command);
  }
}
