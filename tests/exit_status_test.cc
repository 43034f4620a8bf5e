// SPDX-License-Identifier: Apache-2.0
// The exit code tells what became of the run: when several conditions
// apply, the lowest non-zero code of 1 to 4 wins, and a refused set-up's
// 255 stands as it is.

#include <string>

#include "support/scripted_run.h"

namespace {

using qv::scripted_platform;

void resident_print(scripted_platform& p, int started, uint16_t status) {
  p.env = {{"QV_SPOOL", "OUT/"}, {"QV_DPRINT", "LP"}};
  p.vectors[0x28] = p.vectors[0x2F] = 0x2000;
  p.memory[{0x1FF0, 0x80}] = std::string("\x08 /D:LPT1") + std::string(21, '\0');
  p.programs = {{started, status}};
}

class ExitStatus : public qvtest::scripted_run {};

TEST_F(ExitStatus, TheLowestCodeOfEveryConditionSeenWins) {
  struct row {
    const char* name;
    void (*prepare)(scripted_platform&);
    std::vector<std::string> args;
    int code;
  } rows[] = {
      {"all printed", [](scripted_platform& p) { p.statuses = {0x90}; }, {"a", "@list"}, 0},
      {"only spooled",
       [](scripted_platform& p) {
         p.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "LP"}};
         p.vectors[0x28] = 0x1000;
         p.vectors[0x2F] = 0x2000;
       },
       {"a"},
       0},
      {"queued", [](scripted_platform& p) { resident_print(p, 0, 0); }, {"a"}, 0},
      {"a file missing",
       [](scripted_platform& p) { p.statuses = {0x90}; },
       {"a", "missing"},
       qv::exit_input_failed},
      {"a control file missing",
       [](scripted_platform& p) { p.statuses = {0x90}; },
       {"@missing", "a"},
       qv::exit_input_failed},
      {"a missing name in a control file",
       [](scripted_platform& p) {
         p.statuses = {0x90};
         p.files["LIST"].bytes = "a\nmissing\n";
       },
       {"@list"},
       qv::exit_input_failed},
      {"a read error",
       [](scripted_platform& p) {
         p.statuses = {0x90};
         p.files["A"].fail_after = 1;
       },
       {"a"},
       qv::exit_input_failed},
      {"the console fails",
       [](scripted_platform& p) {
         p.statuses = {0x90};
         p.console_fails = true;
       },
       {"a"},
       qv::exit_input_failed},
      {"queue program not started",
       [](scripted_platform& p) { resident_print(p, -1, 0); },
       {"a"},
       qv::exit_queue_failed},
      {"queue program exit code 1",
       [](scripted_platform& p) { resident_print(p, 0, 1); },
       {"a"},
       qv::exit_queue_failed},
      {"queue program interrupted",
       [](scripted_platform& p) { resident_print(p, 0, 0x100); },
       {"a"},
       qv::exit_queue_failed},
      {"queue failure beats a missing file and the console",
       [](scripted_platform& p) {
         resident_print(p, 0, 2);
         p.console_fails = true;
       },
       {"missing", "a"},
       qv::exit_queue_failed},
      {"printer device will not open",
       [](scripted_platform& p) {
         p.statuses = {0x90};
         p.printer_opens = false;
       },
       {"a"},
       qv::exit_output_failed},
      {"spool file will not open",
       [](scripted_platform& p) {
         resident_print(p, 0, 0);
         p.programs.clear();
         p.spool_creates = false;
       },
       {"a"},
       qv::exit_output_failed},
      {"a failed destination beats a missing file",
       [](scripted_platform& p) {
         resident_print(p, 0, 0);
         p.programs.clear();
         p.fail_writes_after = 100;
       },
       {"missing", "a"},
       qv::exit_output_failed},
      {"not ready beats the console",
       [](scripted_platform& p) {
         p.statuses = {0x05};
         p.console_fails = true;
       },
       {"a"},
       qv::exit_not_ready},
      {"too few lines stand as they are",
       [](scripted_platform& p) {
         p.statuses = {0x90};
         p.env["QV_LINES"] = "7";
         p.console_fails = true;
       },
       {"missing"},
       255},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    start_afresh();
    os.files["A"].bytes = std::string(300, 'a') + "\n";
    if (!os.files.count("LIST")) os.files["LIST"].bytes = "a\n";
    r.prepare(os);
    EXPECT_EQ(run(r.args), r.code);
    EXPECT_TRUE(os.programs.empty()) << "the queue program ran when it should";
  }
}

TEST_F(ExitStatus, AFailedHandOffNamesTheSpoolFileThatStays) {
  struct row {
    int started;
    uint16_t status;
    std::string how;
  } rows[] = {
      {-1, 0, "could not be started"},
      {0, 3, "ended with exit code 3"},
      {0, 0x100, "was interrupted"},
      {0, 0x200, "ended abnormally (status 512)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.how);
    start_afresh();
    os.files["A"].bytes = "a\n";
    resident_print(os, r.started, r.status);
    EXPECT_EQ(run({"a"}), qv::exit_queue_failed);
    const std::string activating = "\r\n Activating [LP] = " + std::to_string(r.started) + " / " +
                                   std::to_string(static_cast<int16_t>(r.status)) + "\r\n";
    ASSERT_GE(os.console.size(), activating.size());
    EXPECT_EQ(os.console.substr(os.console.size() - activating.size()), activating);
    EXPECT_EQ(os.errors, "quivan: the queue program LP " + r.how +
                             "; the spool file stays: OUT/12221621.SPL\n");
    EXPECT_FALSE(os.created["OUT/12221621.SPL"].empty());
  }
}

}  // namespace
