// SPDX-License-Identifier: Apache-2.0
// Failing inputs through the built program: reads that fail part way (a
// preloaded library makes them fail with EIO), and inputs that are the
// destination itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "run/outcome.h"
#include "support/run_binary.h"

namespace {

using qvtest::read_file;
using qvtest::temp_dir;
using qvtest::write_file;

// Reads of `name` fail once `after` bytes of it have been read.
std::vector<std::string> failing_reads(const std::string& name, int after) {
  return {"LD_PRELOAD=" + std::string(QV_FAIL_READ_SHIM), "QV_TEST_FAIL_READ=" + name,
          "QV_TEST_FAIL_AFTER=" + std::to_string(after),
          // A sanitized build's runtime then no longer comes first; it works all the same.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

std::string lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

TEST(HostInputFault, AFileWhoseReadFailsEndsItsPagesAndTheRunGoesOn) {
  temp_dir dir;
  write_file(dir.file("a.txt"), lines(9));  // 7 bytes a line
  write_file(dir.file("b.txt"), "b\n");
  const auto r = qvtest::run_program(
      qvtest::printer_file_run(dir, {"a.txt", "b.txt"}, failing_reads("a.txt", 21)));
  EXPECT_EQ(r.exit_code, qv::exit_input_failed);
  EXPECT_EQ(r.err, "\nquivan: reading A.TXT failed: Input/output error\n");
  const std::string out = read_file(dir.file("prn.out"));
  const size_t third = out.find("line 3\r\n");
  ASSERT_NE(third, std::string::npos);
  EXPECT_EQ(out.find("line 4"), std::string::npos);
  const size_t end_of_a = out.find("Page - 1 -\f", third);
  ASSERT_NE(end_of_a, std::string::npos) << "the last page has its footer and FF";
  EXPECT_NE(out.find("B.TXT\r\n", end_of_a), std::string::npos);
  EXPECT_NE(r.out.find("  33.3%  1 Pages\r\n B.TXT"), std::string::npos) << r.out;
}

TEST(HostInputFault, AControlFileWhoseReadFailsEndsItsWalk) {
  temp_dir dir;
  write_file(dir.file("a.txt"), "a\n");
  write_file(dir.file("b.txt"), "b\n");
  write_file(dir.file("list.lst"), "a.txt\nb.txt\n");
  // The failure cuts "b.txt" after "b.": no file of that name is looked for.
  write_file(dir.file("b."), "never\n");
  const auto r = qvtest::run_program(
      qvtest::printer_file_run(dir, {"@list.lst", "b.txt"}, failing_reads("list.lst", 8)));
  EXPECT_EQ(r.exit_code, qv::exit_input_failed);
  EXPECT_EQ(r.err, "\nquivan: reading LIST.LST failed: Input/output error\n");
  const std::string out = read_file(dir.file("prn.out"));
  EXPECT_NE(out.find("A.TXT\r\n"), std::string::npos);
  EXPECT_EQ(out.find("never"), std::string::npos);
  EXPECT_NE(out.find("B.TXT\r\n"), std::string::npos) << "the next argument is printed";
}

// The spool file is new: an input that reaches it is refused and the run goes
// on. The printer file keeps every byte it held when an input, a control file
// or a name in one reaches it by any name, and nothing is printed.
TEST(HostInputFault, AnInputThatIsTheDestinationIsRefused) {
  struct row {
    const char* name;
    std::vector<std::string> env;
    std::string argument;  // reaches the destination
    std::string console;   // what the console says of it
    std::string reason;
  } rows[] = {
      {"the spool file",
       {"QV_SPOOL=", "QV_DPRINT=/bin/true"},
       "12221621.SPL",
       "Could not open for printing\r\n",
       "quivan: 12221621.SPL is the output itself\n"},
      {"the printer file",
       {},
       "prn.out",
       "Could not open for printing\r\n",
       "quivan: PRN.OUT is the output itself\n"},
      {"the printer file spelt in another case",
       {},
       "Prn.Out",
       "Could not open for printing\r\n",
       "quivan: PRN.OUT is the output itself\n"},
      {"the printer file through a link",
       {},
       "link.out",
       "Could not open for printing\r\n",
       "quivan: LINK.OUT is the output itself\n"},
      {"a control file that is the printer file",
       {},
       "@prn.out",
       "Control file\r\nCould not open the Control file <@PRN.OUT>..sorry!\r\n",
       "quivan: PRN.OUT is the output itself\n"},
      {"the printer file named in a control file",
       {},
       "@list.lst",
       "Could not open for printing\r\n",
       "quivan: LINK.OUT is the output itself\n"},
  };
  // 292 bytes that are a control file's lines and a text at once.
  std::string held = "a.txt\n";
  while (held.size() < 292) held += "x";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir dir;
    write_file(dir.file("a.txt"), lines(200));
    auto options = qvtest::printer_file_run(dir, {"a.txt", r.argument, "a.txt"}, r.env);
    write_file(dir.file("prn.out"), held);
    write_file(dir.file("list.lst"), "a.txt\nlink.out\na.txt\n");
    ASSERT_EQ(symlink("prn.out", dir.file("link.out").c_str()), 0);
    const auto got = qvtest::run_program(options);
    EXPECT_EQ(got.exit_code, qv::exit_input_failed);
    if (r.env.empty()) {
      EXPECT_EQ(read_file(dir.file("prn.out")), held) << "the printer file keeps its bytes";
      EXPECT_EQ(got.err, r.reason + "quivan: nothing is printed: prn.out keeps its bytes\n");
      EXPECT_TRUE(got.out.ends_with(r.console)) << got.out;
      continue;
    }
    EXPECT_EQ(got.err, r.reason);
    EXPECT_NE(got.out.find(r.console + "\r\n A.TXT"), std::string::npos) << got.out;
    const std::string out = read_file(dir.file("12221621.SPL"));
    // Two copies of a.txt, nothing of the output read back.
    size_t copies = 0;
    for (size_t at = out.find("line 200\r\n"); at != std::string::npos;
         at = out.find("line 200\r\n", at + 1)) {
      ++copies;
    }
    EXPECT_EQ(copies, 2u);
  }
}

}  // namespace
