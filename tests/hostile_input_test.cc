// SPDX-License-Identifier: Apache-2.0
// Huge files and overlong values through the built program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "run/outcome.h"
#include "support/run_binary.h"

namespace {

using qvtest::temp_dir;

TEST(HugeFile, SizeAndPercentagePastFourGigabytes) {
  temp_dir dir;
  const int fd = open(dir.file("big.txt").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // The 0x1a byte ends the text, so the run prints one short page and does not work through
  // gigabytes of zero bytes behind it.
  const std::string head = "a short line\n\x1a";
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  // The LL suffix keeps the product out of int, which it would overflow. The sum is 5368709133,
  // the size expected on the console; cut to 32 bits it would show as 1073741837.
  const off_t size = 5LL * 1024 * 1024 * 1024 + 13;  // sparse: nothing else is written
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  const auto r = qvtest::run_program(qvtest::printer_file_run(dir, {"big.txt"}, {}));
  EXPECT_EQ(r.exit_code, 0);
  // 13 bytes of 5 GiB: 0.0 percent, not a wrapped size.
  EXPECT_NE(r.out.find("Opened for printing   5368709133 bytes     0.0%\b\b\b\b\b\b\b"
                       "   0.0%  1 Pages"),
            std::string::npos)
      << r.out;
}

TEST(OverlongValues, NeitherOverflowNorCrash) {
  // As a number this is beyond every built-in integer type; as a directory or program it is merely
  // an overlong path.
  const std::string huge(10000, '7');
  // Lower case, so that the rows expecting 'N' also show the name being upper-cased.
  const std::string name(10000, 'n');
  struct row {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    int exit_code;
    std::string shown;  // a part of the console text
  } rows[] = {
      {"printer name", {"QV_PRINTER=" + std::string(10000, 'h')}, {}, 0, "HP LaserJet printer"},
      {"lines", {"QV_LINES=" + huge}, {"a.txt"}, 0, " 100.0%  1 Pages"},
      {"margin", {"QV_OFFSET=" + huge}, {"a.txt"}, 0, " 100.0%  1 Pages"},
      {"spool directory",
       {"QV_SPOOL=" + huge, "QV_DPRINT=lp"},
       {},
       qv::exit_output_failed,
       "Could not open the SPOOL..sorry!"},
      {"queue program",
       {"QV_SPOOL=", "QV_DPRINT=" + huge},
       {},
       0,
       "It does not appear that background PRINT is installed."},
      {"printer device path", {"QV_PRN=/" + name}, {}, 1, "UNDETERMINED"},
      {"file name argument",
       {},
       {name},
       qv::exit_input_failed,
       " " + std::string(10000, 'N') + "Could not open for printing"},
      {"control file argument",
       {},
       {"@" + name},
       qv::exit_input_failed,
       "Could not open the Control file <@NNN"},
  };
  // Every row gets a fresh directory, so no output of an earlier row can satisfy a later one.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir dir;
    qvtest::write_file(dir.file("a.txt"), "a\n");
    const auto got = qvtest::run_program(qvtest::printer_file_run(dir, r.args, r.env));
    // The console text may repeat a 10000-character value, so a failure message quotes only its
    // start.
    EXPECT_EQ(got.exit_code, r.exit_code) << got.out.substr(0, 300);
    EXPECT_EQ(got.signal, 0);
    EXPECT_NE(got.out.find(r.shown), std::string::npos) << got.out.substr(0, 300);
  }
}

// 99999999 still fits a 32-bit int, so this checks the limit and not the parsing; simply cut to 16
// bits it would become -7937.
TEST(OverlongValues, TheMarginIsHeldAtItsLargestValue) {
  temp_dir dir;
  qvtest::write_file(dir.file("a.txt"), "a\nb\n");
  const auto r =
      qvtest::run_program(qvtest::printer_file_run(dir, {"a.txt"}, {"QV_OFFSET=99999999"}));
  ASSERT_EQ(r.exit_code, 0);
  const std::string out = qvtest::read_file(dir.file("prn.out"));
  // The search alone would accept extra spaces before "a". The second line, enclosed between
  // "a\r\n" and "b", fixes the margin at exactly 32767.
  EXPECT_NE(out.find(std::string(32767, ' ') + "a\r\n" + std::string(32767, ' ') + "b\r\n"),
            std::string::npos);
}

}  // namespace
