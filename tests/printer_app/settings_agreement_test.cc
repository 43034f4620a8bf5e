// SPDX-License-Identifier: Apache-2.0
// The three front ends read the three settings by one table
// (run/setting_table.h): the same value is accepted or refused alike by the
// CUPS filter and the printer application, and the command line reads it
// by its own rules, which hold numbers within 16 bits, refuse QV_LINES
// below 8 with exit code 255, give no margin for one of 0 or less, and read
// bytes for an input text it does not know.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "cups/filter_options.h"
#include "printer_app/options/job_options.h"
#include "support/scripted_run.h"

namespace {

enum class setting { lines, margin, input };

struct front_ends_read {
  bool print_systems;  // the CUPS filter and the printer application
  bool command_line;   // the run ends with exit code 0, not 255
};

class SettingsAgreement : public qvtest::scripted_run {
 protected:
  // The command line over the scripted system, `variable` set to `value`:
  // true when the run prints a file and ends with exit code 0.
  bool command_line_accepts(const char* variable, const char* value) {
    start_afresh();
    os.statuses = {0x90};
    os.env[variable] = value;
    os.files["A"].bytes = "a\n";
    const int code = run({"a"});
    EXPECT_TRUE(code == 0 || code == 255) << code;  // 255: the set-up refused
    return code == 0;
  }
};

bool filter_accepts(const char* option, const char* value) {
  qv::ppd_settings ppd{};
  std::snprintf(ppd.family, sizeof ppd.family, "epson");
  const std::string job = std::string(option) + "=" + value;
  qv::run_settings s{};
  char message[256] = "";
  return qv::map_filter_options(job.c_str(), ppd, &s, message, sizeof message);
}

bool application_accepts(setting which, const char* value) {
  qv::printer_app::option_values v{};
  (which == setting::lines ? v.lines : which == setting::margin ? v.margin : v.input) = value;
  qv::run_settings s{};
  char why[128] = "";
  const char* attribute = which == setting::lines    ? qv::lines_setting.attribute
                          : which == setting::margin ? qv::margin_setting.attribute
                                                     : qv::input_setting.attribute;
  const bool checked = qv::printer_app::check_option_value(attribute, value, why, sizeof why);
  const bool taken =
      qv::printer_app::job_settings(*qv::family_by_name("epson"), v, &s, why, sizeof why);
  EXPECT_EQ(checked, taken) << "the check of a stored value and the job's reading agree";
  return taken;
}

TEST_F(SettingsAgreement, EveryFrontEndReadsAValueByTheOneTable) {
  struct row {
    setting which;
    const char* value;
    front_ends_read accepted;
  } rows[] = {
      {setting::lines, "7", {false, false}},
      {setting::lines, "8", {true, true}},
      {setting::lines, "32767", {true, true}},
      {setting::lines, "32768", {false, true}},  // held at 32767 on the command line
      {setting::margin, "-1", {false, true}},    // no margin on the command line
      {setting::margin, "999", {true, true}},
      {setting::margin, "1000", {false, true}},
      {setting::input, "UTF-8", {true, true}},
      {setting::input, "utf8", {true, true}},
      {setting::input, "latin1", {false, true}},  // bytes on the command line
  };
  for (const row& r : rows) {
    const qv::number_setting* number = r.which == setting::lines    ? &qv::lines_setting
                                       : r.which == setting::margin ? &qv::margin_setting
                                                                    : nullptr;
    const char* option = number ? number->option : qv::input_setting.option;
    const char* variable = number ? number->variable : qv::input_setting.variable;
    SCOPED_TRACE(std::string(option) + " " + r.value);
    EXPECT_EQ(filter_accepts(option, r.value), r.accepted.print_systems) << "the CUPS filter";
    EXPECT_EQ(application_accepts(r.which, r.value), r.accepted.print_systems)
        << "the printer application";
    EXPECT_EQ(command_line_accepts(variable, r.value), r.accepted.command_line)
        << "the command line";
  }
}

// The defaults are the table's in every front end: a job that gives none
// gets 75 lines, no margin and UTF-8 from a print system, as QV_LINES unset
// gives 75 lines and QV_OFFSET unset no margin.
TEST_F(SettingsAgreement, DefaultsComeFromTheTable) {
  qv::ppd_settings ppd{};
  std::snprintf(ppd.family, sizeof ppd.family, "hp");
  qv::run_settings filter{};
  char message[256] = "";
  ASSERT_TRUE(qv::map_filter_options("", ppd, &filter, message, sizeof message)) << message;
  qv::run_settings application{};
  ASSERT_TRUE(qv::printer_app::job_settings(*qv::family_by_name("hp"), {}, &application, message,
                                            sizeof message));
  os.env.clear();
  const qv::run_settings command_line = settings();
  for (const qv::run_settings* s :
       std::initializer_list<const qv::run_settings*>{&filter, &application, &command_line}) {
    EXPECT_EQ(s->lines_per_page, qv::lines_setting.fallback);
    EXPECT_EQ(s->left_offset, qv::margin_setting.fallback);
  }
  EXPECT_EQ(filter.input, qv::input_encoding::utf8);
  EXPECT_EQ(application.input, qv::input_encoding::utf8);
  EXPECT_EQ(qv::lines_setting.fallback, 75);
}

}  // namespace
