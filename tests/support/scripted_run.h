// SPDX-License-Identifier: Apache-2.0
// A fixture that runs the program's logic over scripted services.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "pages/layout.h"
#include "platform/scripted.h"
#include "printer/profiles.h"
#include "run/run.h"
#include "run/run_state.h"
#include "run/settings.h"

namespace qvtest {

class scripted_run : public ::testing::Test {
 protected:
  void SetUp() override {
    rs = std::make_unique<qv::run_state>();
    start_afresh();
  }
  void TearDown() override { expect_script_kept("the last run"); }

  // Starts the next run as the test's first: the scripted platform new, with
  // nothing scripted and its clock at `clock` (the fixture's own time unless
  // given), and the run's record as reset leaves it, over that platform.
  // What the run before did outside its script fails the test first.
  void start_afresh(qv::clock_reading clock = qv::clock_reading{2026, 12, 22, 16, 21, 5}) {
    expect_script_kept("the run before this one");
    os = {};
    qv::reset_run_state(rs.get());
    rs->svc = &platform();
    os.clock = clock;
  }

  // No call the script did not foresee, and the keyboard out of key-wait
  // mode, in `which` run.
  void expect_script_kept(const char* which) {
    EXPECT_TRUE(os.unexpected.empty())
        << "unscripted call in " << which << ": " << os.unexpected.front();
    EXPECT_EQ(os.key_wait_depth, 0) << "the keyboard was left in key-wait mode by " << which;
  }

  // Runs the whole program with these arguments over `os`; returns its exit
  // code.
  int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return qv::run(platform(), rs.get(), static_cast<int>(args.size()), argv.data());
  }

  // Prepares the run record as start-up leaves it for the page logic: the
  // family chosen, the margin read (`offset` is QV_OFFSET, nullptr for
  // unset), the set-up done into the printer capture; then forgets what the
  // console and the printer have received so far.
  void start_pages(qv::family_id family = qv::family_id::epson, int lines = 75,
                   const char* offset = nullptr) {
    rs->svc = &platform();
    qv::out_attach(&rs->console, *rs->svc, qv::console_handle);
    std::snprintf(rs->layout.print_dtg, sizeof rs->layout.print_dtg, "12/22/26 16:21:05");
    qv::out_attach(&rs->destination, *rs->svc, 3);
    os.handles[3] = {"PRN", 0, false};
    qv::select_printer(&rs->layout.printer, &rs->console, qv::family_of(family));
    rs->layout.left_offset = offset ? qv::parse_setting_number(offset) : 0;
    qv::set_up_pages(&rs->layout, &rs->console, static_cast<int16_t>(lines), false);
    printed();
    shown();
  }

  // The settings as start-up reads them from the scripted environment.
  qv::run_settings settings() {
    qv::run_settings s;
    qv::read_settings(platform(), &s);
    return s;
  }

  // Reads QV_SPOOL and QV_DPRINT as start-up does, with the run's print DTG.
  void read_spool() {
    const qv::run_settings s = settings();
    qv::read_spool_settings(&rs->spool, s.spool_dir, s.queue_program, rs->layout.print_dtg);
  }

  // Flushes the streams and returns what reached the printer, and empties it.
  std::string printed() {
    qv::out_flush(&rs->destination);
    std::string s = os.printer;
    os.printer.clear();
    return s;
  }
  std::string shown() {
    qv::out_flush(&rs->console);
    std::string s = os.console;
    os.console.clear();
    return s;
  }

  // The services the run goes over: the scripted platform's record, asked
  // afresh each time (a test may start `os` anew with os = {}).
  virtual const qv::services& platform() { return *os.record(); }

  qv::scripted_platform os;
  std::unique_ptr<qv::run_state> rs;
};

// Makes control bytes readable in failure messages.
std::string visible(const std::string& bytes);

}  // namespace qvtest
