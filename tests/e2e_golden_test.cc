// SPDX-License-Identifier: Apache-2.0
// End-to-end: the built program in a temporary directory, its destination
// and console bytes compared with golden files in tests/golden.
//
// QV_UPDATE_GOLDEN=1 in the test's environment rewrites the golden files
// from what the program writes; review every change before committing it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run/outcome.h"
#include "support/run_binary.h"
#include "support/scripted_run.h"

namespace {

using qvtest::read_file;
using qvtest::run_options;
using qvtest::temp_dir;
using qvtest::visible;
using qvtest::write_file;

// 2026-12-22 16:21:05 UTC: spool files are named 12221621.SPL.
const char* const run_moment = "SOURCE_DATE_EPOCH=1797956465";
// 2026-03-05 14:07:09 UTC, shown as 14:07:08.
const time_t file_moment = 1772719629;

struct input_file {
  const char* name;
  std::string bytes;
};

const std::vector<input_file> inputs = {
    {"notes.txt",
     "Notes\n\tindented\tcolumns\n"
     "a\tb\tc\r\n"
     "overprint\r____\n"
     "before\fafter\r\n"
     "\f\r\n"
     "last line without LF"},
    {"odd.bin", std::string("text\0hidden\n\x1b\x08\x1a sub\n\x1a ends here\nnot printed\n", 45)},
    {"long.txt", std::string(1200, 'x') + "\n" + std::string(30, '\t') + "tabs\n"},
    {"list.lst", "notes.txt\r\nodd.bin\n\nmissing\nlong.txt"},
    {"caf\xc3\xa9.txt",
     "Caf\xc3\xa9\tprix\tqt\xc3\xa9\n"
     "na\xc3\xafve\t\xe2\x80\x94\t\xe2\x80\x9cquoted\xe2\x80\x9d\tend\n"
     "Stra\xc3\x9f"
     "e\t\xe2\x86\x92\t\xe2\x80\xa6\tend\n"
     "\xc5\xb5\xc3\x80\t\xe4\xb8\xad\t\xff\xfe bad\tend\n"},
    {"menu.txt",
     "Menu of the day\n"
     "\tcaf\xc3\xa9 na\xc3\xafve \xc3\x86sir\n"
     "\xc3\xa9 once more\n"},
    {"lines.txt",
     [] {
       std::string s;
       for (int i = 1; i <= 25; ++i) s += "line " + std::to_string(i) + "\n";
       return s;
     }()},
};

struct golden_case {
  const char* name;
  std::vector<std::string> env;
  std::vector<std::string> args;
  int exit_code;
  const char* destination;  // file the destination bytes land in, or nullptr
};

const std::vector<golden_case> cases = {
    {"epson_spool",
     {"QV_SPOOL=out/", "QV_DPRINT=/usr/bin/lp", "QV_OFFSET=5", "QV_LINES=12"},
     {"notes.txt", "odd.bin", "@list.lst", "lines.txt", "nothing.txt"},
     qv::exit_input_failed,
     "out/12221621.SPL"},
    {"hp_printer",
     {"QV_PRINTER=hp", "QV_LINES=60", "QV_OFFSET=4", "QV_PRN=prn.out"},
     {"notes.txt", "@list.lst", "long.txt", "LINES.TXT"},
     qv::exit_input_failed,
     "prn.out"},
    {"ibm_lf_spacing",
     {"QV_PRINTER=Pro", "QV_LINES=200", "QV_PRN=prn.out"},
     {"lines.txt"},
     0,
     "prn.out"},
    {"utf8_epson",
     {"QV_INPUT=utf-8", "QV_PRN=prn.out", "QV_OFFSET=2"},
     {"caf\xc3\xa9.txt", "notes.txt"},
     0,
     "prn.out"},
    {"utf8_hp",
     {"QV_INPUT=utf-8", "QV_PRINTER=hp", "QV_PRN=prn.out"},
     {"caf\xc3\xa9.txt"},
     0,
     "prn.out"},
    // The character set selected once, in the second file's text right
    // before its first character above 127.
    {"utf8_ibm",
     {"QV_INPUT=utf-8", "QV_PRINTER=p", "QV_PRN=prn.out"},
     {"notes.txt", "menu.txt"},
     0,
     "prn.out"},
    {"no_printer", {"QV_PRN=missing/lp0"}, {"notes.txt"}, 1, nullptr},
    {"too_few_lines",
     {"QV_SPOOL=", "QV_DPRINT=lp", "QV_LINES=7"},
     {"notes.txt"},
     255,
     "12221621.SPL"},
};

std::string golden_path(const std::string& name) {
  return std::string(QV_SOURCE_DIR) + "/tests/golden/" + name;
}

// Where two byte streams first differ, with 32 bytes of each from a little
// before that offset; empty when they are equal.
std::string first_difference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return "";
  const size_t from = at < 8 ? 0 : at - 8;
  return "first difference at offset " + std::to_string(at) + " (lengths " +
         std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ")\n  got:  " + visible(got.substr(from, 32)) +
         "\n  want: " + visible(want.substr(from, 32));
}

void check_golden(const std::string& name, const std::string& got) {
  const std::string path = golden_path(name);
  if (std::getenv("QV_UPDATE_GOLDEN")) {
    write_file(path, got);
    return;
  }
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0) << "no golden file " << path;
  EXPECT_EQ(first_difference(got, read_file(path)), "") << name;
}

// Runs `c` with `more` settings added and checks its bytes against its
// golden files.
void run_golden_case(const golden_case& c, const std::vector<std::string>& more = {}) {
  {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    mkdir(dir.file("out").c_str(), 0755);
    write_file(dir.file("prn.out"), "");  // an existing file stands for the printer
    for (const auto& f : inputs) {
      write_file(dir.file(f.name), f.bytes);
      utimbuf times{file_moment, file_moment};
      utime(dir.file(f.name).c_str(), &times);
    }
    run_options o;
    o.cwd = dir.path;
    o.args = c.args;
    o.env = {"TZ=UTC", run_moment, "PATH=/usr/bin:/bin",
             "CUPS_SERVER=" + dir.file("no-scheduler.sock")};
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    o.env.insert(o.env.end(), more.begin(), more.end());
    const auto r = qvtest::run_program(o);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, "");
    check_golden(std::string(c.name) + ".console", r.out);
    if (c.destination)
      check_golden(std::string(c.name) + ".dest", read_file(dir.file(c.destination)));
  }
}

TEST(GoldenRun, DestinationAndConsoleBytes) {
  for (const auto& c : cases) run_golden_case(c);
}

TEST(GoldenRun, EveryWidthOfTheUtf8ConversionPrintsTheSameBytes) {
  // QV_SIMD caps the conversion's blocks; a width the processor lacks, or
  // a value that names none, leaves the widest it has.
  for (const char* simd : {"avx512", "avx2", "ssse3", "none", "avx1024"}) {
    SCOPED_TRACE(simd);
    for (const auto& c : cases) {
      if (std::string(c.name).rfind("utf8_", 0) == 0)
        run_golden_case(c, {std::string("QV_SIMD=") + simd});
    }
  }
}

}  // namespace
