// SPDX-License-Identifier: Apache-2.0
// Inputs that fail: a file or control file whose read fails part way, and an
// input that is the destination itself. Each is reported on standard error,
// the run goes on with the next name (unless the output has to be withdrawn
// to keep an input's bytes), and the exit code says so.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// An input that reaches the destination is refused. A device or the spool
// file has taken the bytes before it, so the run goes on with the next name;
// a file standing in for the printer still has its own bytes, which the
// output is withdrawn to keep: the run ends there, whether the input comes
// first, after a printed file, as a control file or from one.
TEST_F(InputFault, AnInputThatIsTheDestinationIsRefused) {
  struct row {
    const char* name;
    bool spool;
    std::optional<bool> withdraws;  // the printer's answer; unset: never asked
    std::vector<std::string> args;  // "a" prints, "b" comes after the refusal
    std::string file;               // the name that reaches the destination
    std::string console;            // what the console says of it
  } rows[] = {
      {"the spool file by its name",
       true,
       {},
       {"out/12221621.spl", "b"},
       "OUT/12221621.SPL",
       "Could not open for printing\r\n"},
      {"the printer device through another name",
       false,
       false,
       {"lpt.txt", "b"},
       "LPT.TXT",
       "Could not open for printing\r\n"},
      {"a control file that is the printer device",
       false,
       false,
       {"@lpt.txt", "b"},
       "LPT.TXT",
       "Control file\r\nCould not open the Control file <@LPT.TXT>..sorry!\r\n"},
      {"the printer file",
       false,
       true,
       {"lpt.txt", "b"},
       "LPT.TXT",
       "Could not open for printing\r\n"},
      {"the printer file after a printed file",
       false,
       true,
       {"a", "lpt.txt", "b"},
       "LPT.TXT",
       "Could not open for printing\r\n"},
      {"a control file that is the printer file",
       false,
       true,
       {"@lpt.txt", "b"},
       "LPT.TXT",
       "Control file\r\nCould not open the Control file <@LPT.TXT>..sorry!\r\n"},
      {"the printer file named in a control file",
       false,
       true,
       {"@list", "b"},
       "LPT.TXT",
       "Could not open for printing\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    start_afresh();
    if (r.spool) {
      os.env = {{"QV_SPOOL", "OUT/"}, {"QV_DPRINT", "LP"}};
      os.vectors[0x28] = 0x1000;
      os.vectors[0x2F] = 0x2000;
    } else {
      os.statuses = {0x90};
      os.files[r.file].identity = "PRN";
      os.printer_withdraws = r.withdraws;
    }
    os.files[r.file].bytes = "grows\n";
    file("A", "a\n");
    file("B", "b\n");
    file("LIST", "a\nlpt.txt\nb\n");
    EXPECT_EQ(run(r.args), qv::exit_input_failed);
    const bool withdrawn = r.withdraws.value_or(false);
    EXPECT_EQ(os.printer_withdrawn, withdrawn);
    const std::string refused = "quivan: " + r.file + " is the output itself\n";
    const std::string& out = r.spool ? os.created["OUT/12221621.SPL"] : os.printer;
    EXPECT_EQ(out.find("grows"), std::string::npos);
    const bool b_opened = std::count(os.calls.begin(), os.calls.end(), "open_read B") > 0;
    if (withdrawn) {
      EXPECT_EQ(os.errors, refused + "quivan: nothing is printed: PRN keeps its bytes\n");
      EXPECT_TRUE(os.console.ends_with(r.console)) << visible(os.console);
      EXPECT_FALSE(b_opened) << "nothing is printed after the refusal";
    } else {
      EXPECT_EQ(os.errors, refused);
      EXPECT_NE(os.console.find(r.console + "\r\n B "), std::string::npos) << visible(os.console);
      EXPECT_NE(out.find("b\r\n"), std::string::npos);
    }
    EXPECT_TRUE(os.handles.empty()) << "the refused handle is closed";
  }
}

}  // namespace
