// SPDX-License-Identifier: Apache-2.0
// A regular file standing in for the printer is written in place when the
// run can read nothing of it (no file of its arguments or of its control
// files is that file), and kept apart until close otherwise: the run's
// choice, the host's look-up of a name without opening it, the move from
// waiting to in place, and both ways through the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host_internal.h"
#include "run/outcome.h"
#include "support/host_env.h"
#include "support/run_binary.h"
#include "support/scripted_run.h"

namespace {

using qvtest::host;
using qvtest::read_file;
using qvtest::temp_dir;
using qvtest::write_file;

class PrinterInPlace : public qvtest::scripted_run {};

// In place only when no input can reach the printer file, and then before a
// byte of the set-up has reached it; the printed bytes are the same either
// way. A control file is read ahead for its names, as the walk takes them,
// when it is a regular file.
TEST_F(PrinterInPlace, AskedOnlyWhenNoInputCanBeThePrinterFile) {
  const std::string long_name(150, 'x');
  std::vector<std::string> many;
  for (int i = 0; i < 257; ++i) many.push_back("a.txt");
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool in_place;
  } rows[] = {
      {"files named on the command line", {"a.txt", "b.txt"}, true},
      {"no file at all", {}, true},
      {"a name too long to be opened", {"a.txt", long_name}, true},
      {"a control file of other files", {"a.txt", "@list"}, true},
      {"a control file's long line, CR LF and a NUL", {"a.txt", "@odd.lst"}, true},
      {"an input that is the printer file", {"a.txt", "Lpt.txt", "b.txt"}, false},
      {"a control file that is the printer file", {"a.txt", "@lpt.txt"}, false},
      {"the printer file named in a control file", {"a.txt", "@names.lst"}, false},
      {"the printer file before a CR LF", {"a.txt", "@crlf.lst"}, false},
      {"the printer file before a NUL", {"a.txt", "@nul.lst"}, false},
      {"a control file that is no regular file", {"a.txt", "@pipe"}, false},
      {"a control file whose read fails", {"a.txt", "@broken.lst"}, false},
      {"more names than are looked up before", many, false},
  };
  std::string printed_apart;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    start_afresh();
    os.statuses = {0x90};
    os.printer_writes_in_place = true;
    os.printer_withdraws = true;
    os.files["A.TXT"].bytes = "a\n";
    os.files["B.TXT"].bytes = "b\n";
    os.files["LIST"].bytes = "b.txt\n";
    os.files["ODD.LST"].bytes =
        std::string(120, 'l') + "pt.txt\nb.txt\r\nb.txt" + std::string(1, '\0') + "lpt.txt\n";
    os.files["NAMES.LST"].bytes = "b.txt\nLpt.Txt\n";
    os.files["CRLF.LST"].bytes = "lpt.txt\r\n";
    os.files["NUL.LST"].bytes = std::string("lpt.txt") + '\0' + "more\n";
    os.files["PIPE"].bytes = "b.txt\n";
    os.files["PIPE"].normal = false;
    os.files["BROKEN.LST"].bytes = "b.txt\nb.txt\n";
    os.files["BROKEN.LST"].fail_after = 8;
    os.files["LPT.TXT"].identity = "PRN";
    run(r.args);
    EXPECT_EQ(os.printer_in_place_at, r.in_place ? 0 : -1);
    EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "write_in_place"), r.in_place ? 1 : 0);
    if (std::string(r.name) == "the printer file named in a control file") {
      // Each name is looked up with its spelling as typed, and the first
      // that reaches the printer ends the look-ups.
      std::vector<std::pair<std::string, std::string>> asked;
      for (size_t i = 0, k = 0; i < os.calls.size() && os.calls[i] != "open_read A.TXT"; ++i) {
        if (os.calls[i].starts_with("name_reaches ")) {
          while (k < os.lookups.size() && os.lookups[k].first != os.calls[i].substr(13)) ++k;
          asked.push_back(os.lookups[k++]);
        }
      }
      const std::vector<std::pair<std::string, std::string>> expected = {{"A.TXT", "a.txt"},
                                                                         {"NAMES.LST", "names.lst"},
                                                                         {"B.TXT", "b.txt"},
                                                                         {"LPT.TXT", "Lpt.Txt"}};
      EXPECT_EQ(asked, expected);
      EXPECT_TRUE(os.printer_withdrawn) << "the refusal still keeps the file's bytes";
    }
    if (std::string(r.name) == "files named on the command line") printed_apart = os.printer;
  }
  // The same run kept apart prints the same bytes.
  start_afresh();
  os.statuses = {0x90};
  os.files["A.TXT"].bytes = "a\n";
  os.files["B.TXT"].bytes = "b\n";
  EXPECT_EQ(run({"a.txt", "b.txt"}), 0);
  EXPECT_EQ(os.printer_in_place_at, -1) << "a device says no";
  EXPECT_EQ(os.printer, printed_apart);
}

// The host finds the printer file by every way that open_read would take to
// it, without opening anything: a FIFO is only looked at.
TEST(HostPrinterInPlace, ANameReachesThePrinterFileByEveryWayOpenReadTakes) {
  temp_dir dir;
  write_file(dir.file("prn.out"), "held");
  write_file(dir.file("other.txt"), "other");
  ASSERT_EQ(symlink("prn.out", dir.file("soft.out").c_str()), 0);
  ASSERT_EQ(link(dir.file("prn.out").c_str(), dir.file("hard.out").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const int printer = open(dir.file("prn.out").c_str(), O_WRONLY);
  ASSERT_GE(printer, 0);
  const struct {
    std::string typed;
    bool reaches;
  } rows[] = {
      {"prn.out", true},  {"PRN.OUT", true},   {"Prn.Out", true},    {"soft.out", true},
      {"hard.out", true}, {"./prn.out", true}, {"other.txt", false}, {"missing.txt", false},
      {"fifo", false},    {"", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    const std::string typed = r.typed.empty() ? "" : dir.file(r.typed);
    std::string name = typed;
    qv::upper_case(name.data());
    EXPECT_EQ(host().name_reaches(host().ctx, name.c_str(), typed.c_str(), printer), r.reaches);
  }
  close(printer);
  EXPECT_TRUE(host().name_reaches(host().ctx, "A.TXT", "a.txt", -1))
      << "a handle that cannot be asked may be anything";
}

std::string payload(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

// The bytes written while they waited take the file's place at once and the
// rest go straight after them; without the move, close copies them all.
// Sizes over and between the 64 KiB pieces of the copy.
TEST(HostPrinterInPlace, TheFileEndsWithTheRunsBytesWhereverTheyWaited) {
  const std::string first = payload(200001, 1), rest = payload(70001, 2);
  const std::string old(300000, 'o');
  for (const long in_place_after : {0L, 65536L, 200001L, -1L}) {
    SCOPED_TRACE(in_place_after);
    temp_dir dir;
    write_file(dir.file("prn"), old);
    qvtest::scoped_env prn("QV_PRN", dir.file("prn"));
    const int h = host().open_printer(host().ctx);
    ASSERT_GE(h, 0);
    const std::string all = first + rest;
    size_t written = 0;
    auto put = [&](size_t to) {
      ASSERT_EQ(host().write(host().ctx, h, all.data() + written, to - written),
                static_cast<long>(to - written));
      written = to;
    };
    if (in_place_after >= 0) {
      put(static_cast<size_t>(in_place_after));
      EXPECT_TRUE(read_file(dir.file("prn")) == old) << "nothing in place before the move";
      ASSERT_TRUE(host().write_in_place(host().ctx, h));
      EXPECT_TRUE(read_file(dir.file("prn")) == all.substr(0, written));
      EXPECT_FALSE(host().withdraw_output(host().ctx, h)) << "nothing waits any more";
    }
    put(all.size());
    if (in_place_after >= 0) {
      EXPECT_TRUE(read_file(dir.file("prn")) == all) << "straight to the file";
    }
    EXPECT_EQ(host().close(host().ctx, h), 0);
    EXPECT_TRUE(read_file(dir.file("prn")) == all) << "the file holds exactly the run's bytes";
    EXPECT_EQ(std::system(("test \"$(ls -A " + dir.path + ")\" = prn").c_str()), 0)
        << "nothing is left beside the file";
  }
}

// Withdrawn bytes are never put in place, and a device has nothing waiting.
TEST(HostPrinterInPlace, NeitherWithdrawnBytesNorADeviceMove) {
  temp_dir dir;
  write_file(dir.file("prn"), "kept");
  {
    qvtest::scoped_env prn("QV_PRN", dir.file("prn"));
    const int h = host().open_printer(host().ctx);
    ASSERT_GE(h, 0);
    EXPECT_EQ(host().write(host().ctx, h, "run", 3), 3);
    ASSERT_TRUE(host().withdraw_output(host().ctx, h));
    EXPECT_FALSE(host().write_in_place(host().ctx, h));
    EXPECT_EQ(host().close(host().ctx, h), 0);
    EXPECT_EQ(read_file(dir.file("prn")), "kept");
  }
  qvtest::scoped_env prn("QV_PRN", "/dev/null");
  const int h = host().open_printer(host().ctx);
  ASSERT_GE(h, 0);
  EXPECT_FALSE(host().write_in_place(host().ctx, h));
  EXPECT_EQ(host().close(host().ctx, h), 0);
}

// Through the built program, with a FIFO as the last input: while the run
// waits at its open, the printer file already holds the pages before it
// when written in place, and still its old bytes when a control file that
// is a FIFO kept them apart. The FIFO is not opened by the look-ups before
// the run (that would block before anything is printed).
TEST(HostPrinterInPlace, TheProgramWritesInPlaceUnlessAControlFileIsNoRegularFile) {
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string old = "older bytes of the printer file\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string fed;  // what the test writes into the FIFO
    bool in_place;
  } rows[] = {
      {"the command line", {"a.txt", "fifo"}, "from the fifo\n", true},
      {"a control file", {"@list.lst"}, "from the fifo\n", true},
      {"a control file that is a FIFO", {"a.txt", "@fifo"}, "b.txt\n", false},
  };
  std::string pages[2];
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir dir;
    write_file(dir.file("a.txt"), text);
    write_file(dir.file("b.txt"), "from the fifo\n");
    write_file(dir.file("list.lst"), "a.txt\nfifo\n");
    write_file(dir.file("prn.out"), old);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    qvtest::run_options o;
    o.cwd = dir.path;
    o.args = r.args;
    o.env = {"TZ=UTC", "SOURCE_DATE_EPOCH=1797956465", "QV_PRN=prn.out",
             "CUPS_SERVER=" + dir.file("none.sock")};
    o.hang_guard_ms = 60000;
    qvtest::run_result result;
    std::thread program([&] { result = qvtest::run_program(o); });
    // The open succeeds once the program has the FIFO open to read.
    int fifo = -1;
    for (int i = 0; i < 3000 && fifo < 0; ++i) {
      fifo = open(dir.file("fifo").c_str(), O_WRONLY | O_NONBLOCK);
      if (fifo < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string meanwhile = read_file(dir.file("prn.out"));
    if (fifo >= 0) {
      EXPECT_EQ(write(fifo, r.fed.data(), r.fed.size()), static_cast<ssize_t>(r.fed.size()));
      close(fifo);
    }
    program.join();
    ASSERT_GE(fifo, 0) << "the program never opened the FIFO";
    EXPECT_EQ(result.exit_code, 0) << result.err;
    if (r.in_place) {
      EXPECT_NE(meanwhile.find("line 1\r\n"), std::string::npos);
      EXPECT_EQ(meanwhile.find("older"), std::string::npos);
    } else {
      EXPECT_EQ(meanwhile, old);
    }
    const std::string now = read_file(dir.file("prn.out"));
    EXPECT_NE(now.find("line 20000\r\n"), std::string::npos);
    EXPECT_NE(now.find("from the fifo\r\n"), std::string::npos);
    EXPECT_EQ(now.find("older"), std::string::npos);
    // Each run's files are made anew, so their own times (the FIFO's is
    // the moment the test wrote into it) may fall in different seconds.
    static const std::regex file_time("file dtg = [0-9/]+ [0-9:]+");
    if (r.in_place) pages[r.args.size() == 1] = std::regex_replace(now, file_time, "file dtg");
  }
  EXPECT_TRUE(pages[0] == pages[1]) << "the same pages either way";
}

}  // namespace
