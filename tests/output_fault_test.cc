// SPDX-License-Identifier: Apache-2.0
// A destination that stops taking bytes is a fault of the run, never a
// success: the run says where and why, stops, and hands nothing on.

#include <string>

#include "run/run.h"
#include "support/run_binary.h"
#include "support/scripted_run.h"

namespace {

class OutputFault : public qvtest::scripted_run {};

TEST_F(OutputFault, StopsAndHandsNothingToTheQueue) {
  os.env = {{"QV_SPOOL", "OUT/"}, {"QV_DPRINT", "LP"}};
  os.vectors[0x28] = os.vectors[0x2F] = 0x2000;  // a resident PRINT, never asked
  os.files["A"].bytes = std::string(200000, 'a') + "\n";
  os.files["B"].bytes = "b\n";
  os.fail_writes_after = 1000;
  EXPECT_EQ(run({"a", "b"}), qv::exit_output_failed);
  EXPECT_EQ(os.errors, "\nquivan: writing to OUT/12221621.SPL failed: No space left on device\n");
  EXPECT_TRUE(os.runs.empty());
  EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "vector_segment"), 0)
      << "no hand-off is even considered";
  EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "open_read B"), 0)
      << "the walk stops at the first failure";
  EXPECT_EQ(os.created["OUT/12221621.SPL"].size(), 1000u);
}

TEST_F(OutputFault, AFailureAtTheLastFlushCounts) {
  os.statuses = {0x90};
  os.files["A"].bytes = "a\n";
  os.fail_writes_after = 10;  // the set-up is 15 bytes: the final flush fails
  EXPECT_EQ(run({"a"}), qv::exit_output_failed);
  EXPECT_EQ(os.errors, "\nquivan: writing to PRN failed: No space left on device\n");
}

TEST(OutputFaultOnTheHost, PrinterDeviceThatIsFull) {
  qvtest::temp_dir dir;
  qvtest::write_file(dir.file("a.txt"), "a\n");
  qvtest::run_options o;
  o.cwd = dir.path;
  o.args = {"a.txt"};
  o.env = {"QV_PRN=/dev/full", "TZ=UTC", "SOURCE_DATE_EPOCH=0"};
  const auto r = qvtest::run_program(o);
  EXPECT_EQ(r.exit_code, qv::exit_output_failed);
  EXPECT_EQ(r.err, "\nquivan: writing to /dev/full failed: No space left on device\n");
  EXPECT_NE(r.out.find("Printer initialized"), std::string::npos);
}

}  // namespace
