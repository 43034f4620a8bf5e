// SPDX-License-Identifier: Apache-2.0
// The values the server takes for its printers' options: defaults outside
// the supported values are refused wherever they come from and the stored
// one stays; a state file that holds one gives the built-in default; a
// job's values are read whole.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"

namespace {

using qvtest::job_attribute;
using qvtest::job_outcome;
using qvtest::PrinterApp;

const std::string notes = "Notes\n\ton two lines\n";

TEST_F(PrinterApp, DefaultsOutsideTheSupportedValuesAreRefused) {
  add("lx300", "quivan_epson");
  ASSERT_EQ(qvtest::set_default(*server_, "lx300", {"quivan-body-lines", "30", true}),
            IPP_STATUS_OK);
  const struct {
    const char* name;
    job_attribute attribute;
  } over_ipp[] = {{"7 lines", {"quivan-body-lines", "7", true}},
                  {"40000 lines", {"quivan-body-lines", "40000", true}},
                  {"-3 lines", {"quivan-body-lines", "-3", true}},
                  {"margin past 32767", {"quivan-left-margin", "32768", true}},
                  {"unknown input text", {"quivan-input-text", "latin-1", false}}};
  for (const auto& row : over_ipp) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(qvtest::set_default(*server_, "lx300", row.attribute),
              IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES);
  }
  for (const char* value : {"quivan-body-lines=5", "quivan-body-lines=0100x"}) {
    SCOPED_TRACE(value);
    const auto r = server_->app({"modify", "-d", "lx300", "-o", value});
    EXPECT_NE(r.exit_code, 0) << r.out;
  }
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "30");
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-left-margin-default"), "0");
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-input-text-default"), "utf-8");

  start();  // what was refused is not stored either
  const job_outcome job = print("lx300", notes, "after");
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
  qvtest::direct_settings d{"epson"};
  d.lines = 30;
  EXPECT_EQ(output("lx300", "after"), qvtest::direct_run(notes, "after", job, d));
}

// A state file is the server's own, but may have been edited or written by
// another version: a value out of range or of the wrong type gives the
// built-in default and a log line, and jobs print.
TEST_F(PrinterApp, AStateFileValueOutsideTheSupportedOnesGivesTheBuiltInDefault) {
  add("lx300", "quivan_epson");
  ASSERT_EQ(qvtest::set_default(*server_, "lx300", {"quivan-body-lines", "30", true}),
            IPP_STATUS_OK);
  ASSERT_EQ(qvtest::set_default(*server_, "lx300", {"quivan-input-text", "bytes", false}),
            IPP_STATUS_OK);
  const std::string state_file = dir_.file("quivan-printer-app.state");
  const struct {
    const char* name;
    std::string lines;
    std::string input;
  } rows[] = {{"out of range", "-1", "latin-1"}, {"not a number", "abc", ""}};
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(server_->stop());
    std::string state = qvtest::read_file(state_file);
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"quivan-body-lines-default ", row.lines},
          {"quivan-input-text-default ", row.input}}) {
      const size_t at = state.find(key);
      ASSERT_NE(at, std::string::npos) << state;
      state.replace(at + key.size(), state.find('\n', at) - at - key.size(), value);
    }
    qvtest::write_file(state_file, state);
    start();
    EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "75");
    EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-input-text-default"), "utf-8");
    EXPECT_NE(server_->log().find("Stored default refused"), std::string::npos);
    const std::string name = "loaded" + std::to_string(++n);
    const job_outcome job = print("lx300", notes, name);
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
    EXPECT_EQ(output("lx300", name), qvtest::direct_run(notes, name, job, {"epson"}));
  }
}

// A value is read whole: a number of many digits is the number, and what
// is not a number is refused.
TEST_F(PrinterApp, AJobsValuesAreReadWhole) {
  add("lx300", "quivan_epson");
  const std::string hundred = std::string(37, '0') + "100";
  const job_outcome job = print("lx300", notes, "long", {{"quivan-body-lines", hundred, false}});
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
  qvtest::direct_settings d{"epson"};
  d.lines = 100;
  EXPECT_EQ(output("lx300", "long"), qvtest::direct_run(notes, "long", job, d));

  for (const char* value : {"12abc", " 12", "+12"}) {
    SCOPED_TRACE(value);
    const job_outcome bad = print("lx300", notes, "bad", {{"quivan-body-lines", value, false}});
    EXPECT_EQ(bad.state, IPP_JSTATE_ABORTED);
    EXPECT_NE(bad.message.find("quivan-body-lines"), std::string::npos) << bad.message;
  }
}

}  // namespace
