// SPDX-License-Identifier: Apache-2.0
// Inputs that fail: a file or control file whose read fails part way, and an
// input that is the destination itself. Each is reported on standard error,
// the run goes on with the next name, and the exit code says so.

#include <string>

#include "support/scripted_run.h"

namespace {

using qvtest::visible;

class InputFault : public qvtest::scripted_run {
 protected:
  void SetUp() override {
    scripted_run::SetUp();
    os.statuses = {0x90};
  }
  void file(const std::string& name, const std::string& bytes, long fail_after = -1) {
    os.files[name].bytes = bytes;
    os.files[name].fail_after = fail_after;
  }
  std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
  }
};

TEST_F(InputFault, AReadErrorEndsTheFilesPagesAndTheRunGoesOn) {
  // 7 bytes a line: the read fails after the third line.
  file("A", lines(1, 20), 21);
  file("B", "b\n");
  EXPECT_EQ(run({"a", "b"}), qv::exit_input_failed);
  EXPECT_EQ(os.errors, "\nquivan: reading A failed: Input/output error\n");
  const std::string& p = os.printer;
  const size_t third = p.find("line 3\r\n");
  ASSERT_NE(third, std::string::npos);
  EXPECT_EQ(p.find("line 4"), std::string::npos);
  // The page ends as at the end of a file: footer, FF; then B's first page.
  const size_t footer = p.find("Page - 1 -\f\f", third);
  ASSERT_NE(footer, std::string::npos);
  EXPECT_EQ(p.find("Page -", third), footer) << "no page between the last line and the footer";
  EXPECT_NE(p.find("b\r\n", footer), std::string::npos);
  // The console shows the file's summary where the read stopped.
  EXPECT_NE(os.console.find("  13.9%  1 Pages\r\n B "), std::string::npos) << visible(os.console);
}

TEST_F(InputFault, AReadErrorOnAFileOfAControlFileGoesOnWithTheNextName) {
  file("A", lines(1, 3), 0);
  file("B", "b\n");
  file("LIST", "a\nb\n");
  EXPECT_EQ(run({"@list"}), qv::exit_input_failed);
  EXPECT_EQ(os.errors, "\nquivan: reading A failed: Input/output error\n");
  EXPECT_NE(os.printer.find("b\r\n"), std::string::npos);
}

TEST_F(InputFault, AReadErrorInAControlFileEndsItsWalk) {
  file("A", "a\n");
  file("AB", "never\n");
  file("C", "c\n");
  // The failure cuts the second line after "a": its piece names nothing.
  file("LIST", "a\nab\n", 3);
  EXPECT_EQ(run({"@list", "c"}), qv::exit_input_failed);
  EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "open_read A"), 1);
  EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "open_read AB"), 0);
  EXPECT_EQ(os.errors, "\nquivan: reading LIST failed: Input/output error\n");
  EXPECT_NE(os.printer.find("c\r\n"), std::string::npos) << "the next argument is printed";
  EXPECT_TRUE(os.handles.empty()) << "every handle is closed";
}

TEST_F(InputFault, AnInputThatIsTheDestinationIsRefused) {
  struct row {
    const char* name;
    bool spool;
    std::string argument;
    std::string file;  // the name the argument reaches
    std::string console;
  } rows[] = {
      {"the spool file by its name", true, "out/12221621.spl", "OUT/12221621.SPL",
       "Could not open for printing\r\n"},
      {"the printer device through another name", false, "lpt.txt", "LPT.TXT",
       "Could not open for printing\r\n"},
      {"a control file that is the printer device", false, "@lpt.txt", "LPT.TXT",
       "Control file\r\nCould not open the Control file <@LPT.TXT>..sorry!\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os = {};
    qv::install_services(os.record());
    qv::reset_run_state(rs.get());
    os.clock = qv::clock_reading{2026, 12, 22, 16, 21, 5};
    if (r.spool) {
      os.env = {{"QV_SPOOL", "OUT/"}, {"QV_DPRINT", "LP"}};
      os.vectors[0x28] = 0x1000;
      os.vectors[0x2F] = 0x2000;
    } else {
      os.statuses = {0x90};
      os.files[r.file].identity = "PRN";
    }
    os.files[r.file].bytes = "grows\n";
    file("B", "b\n");
    EXPECT_EQ(run({r.argument, "b"}), qv::exit_input_failed);
    EXPECT_NE(os.console.find(r.console + "\r\n B "), std::string::npos) << visible(os.console);
    EXPECT_EQ(os.errors, "quivan: " + r.file + " is the output itself\n");
    const std::string& out = r.spool ? os.created["OUT/12221621.SPL"] : os.printer;
    EXPECT_EQ(out.find("grows"), std::string::npos);
    EXPECT_NE(out.find("b\r\n"), std::string::npos);
    EXPECT_TRUE(os.handles.empty()) << "the refused handle is closed";
  }
}

}  // namespace
