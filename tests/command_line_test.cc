// SPDX-License-Identifier: Apache-2.0
// The command line as a Linux user meets it first: --help and --version,
// names that begin with "-", and the printer stream on standard output.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"

namespace {

using qvtest::read_file;
using qvtest::run_options;
using qvtest::run_program;
using qvtest::temp_dir;
using qvtest::write_file;

// An environment whose printer and spool directory must stay untouched.
std::vector<std::string> untouched_env(const temp_dir& dir) {
  return {"PATH=/usr/bin:/bin",
          "TZ=UTC",
          "SOURCE_DATE_EPOCH=1766420465",
          "QV_PRN=" + dir.file("printer"),
          "QV_SPOOL=" + dir.file("spool/"),
          "QV_DPRINT=/bin/true",
          "CUPS_SERVER=/nonexistent/cups.sock"};
}

TEST(CommandLine, HelpAndVersionAsTheOnlyArgument) {
  struct row {
    const char* argument;
    const char* starts;
  } rows[] = {
      {"--help", "Usage: quivan FILE... @CONTROL-FILE...\n"},
      {"-h", "Usage: quivan FILE... @CONTROL-FILE...\n"},
      {"--version", "quivan (QUIVAN) 8.2\n"},
      {"-V", "quivan (QUIVAN) 8.2\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.argument);
    temp_dir dir;
    run_options o;
    o.args = {r.argument};
    o.env = untouched_env(dir);
    o.cwd = dir.path;
    const qvtest::run_result got = run_program(o);
    EXPECT_EQ(got.exit_code, 0);
    EXPECT_EQ(got.out.rfind(r.starts, 0), 0u) << got.out;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read_file(dir.file("printer")), "") << "no printer touched";
  }
  // The usage names every setting and every exit code.
  temp_dir dir;
  run_options o;
  o.args = {"--help"};
  o.env = untouched_env(dir);
  const std::string usage = run_program(o).out;
  for (const char* word :
       {"QV_PRINTER", "QV_LINES", "QV_OFFSET", "QV_SPOOL", "QV_DPRINT", "QV_INPUT", "QV_PRN",
        "  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  255 ", "quivan(1)",
        // The formatter reads bytes by default, where the CUPS filter and
        // the printer application read UTF-8: the usage says how to print
        // a UTF-8 file.
        "QV_INPUT=utf-8 quivan FILE"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

TEST(CommandLine, OtherArgumentsNameFiles) {
  // With another argument, or not alone, an option-like word is a file name.
  temp_dir dir;
  write_file(dir.file("-V"), "dash\n");
  write_file(dir.file("printer"), "");
  run_options o;
  o.args = {"--help", "-V"};
  o.env = untouched_env(dir);
  o.env.erase(o.env.begin() + 4);  // printer mode
  o.cwd = dir.path;
  const qvtest::run_result got = run_program(o);
  EXPECT_NE(got.out.find("--HELP"), std::string::npos);
  EXPECT_NE(got.out.find("Could not open for printing"), std::string::npos);
  EXPECT_NE(read_file(dir.file("printer")).find("dash\r\n"), std::string::npos)
      << "the file named -V is printed";
}

TEST(CommandLine, PrinterStreamOnStandardOutput) {
  temp_dir dir;
  write_file(dir.file("notes.txt"), "one\ttwo\nthree\n");
  write_file(dir.file("device"), "");
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC", "SOURCE_DATE_EPOCH=1766420465",
                                  "QV_PRINTER=hp"};
  // The same run with a file standing in for the printer gives the bytes
  // expected of the stream and of the console.
  run_options o;
  o.args = {"notes.txt"};
  o.env = env;
  o.env.push_back("QV_PRN=" + dir.file("device"));
  o.cwd = dir.path;
  const qvtest::run_result to_device = run_program(o);
  ASSERT_EQ(to_device.exit_code, 0);
  const std::string stream = read_file(dir.file("device"));
  ASSERT_NE(stream.find("one     two"), std::string::npos);

  // Through a pipe.
  o.env = env;
  o.env.push_back("QV_PRN=-");
  const qvtest::run_result piped = run_program(o);
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.out, stream);
  EXPECT_EQ(piped.err, to_device.out) << "the console on standard error";

  // Into a file, as the shell's redirection makes it.
  run_options shell = o;
  shell.program = "/bin/sh";
  shell.args = {"-c", std::string("exec \"$0\" notes.txt > notes.prn"), QV_BINARY};
  const qvtest::run_result redirected = run_program(shell);
  EXPECT_EQ(redirected.exit_code, 0);
  EXPECT_EQ(read_file(dir.file("notes.prn")), stream);
  EXPECT_EQ(redirected.err, to_device.out);
}

}  // namespace
