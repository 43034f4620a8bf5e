// SPDX-License-Identifier: Apache-2.0
// Running a program: the file found like a DOS name with the .COM and .EXE
// fall-back, what the program receives, and the exit-status word.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/host_internal.h"
#include "support/host_env.h"
#include "support/run_binary.h"

namespace {

using qvtest::host;

class HostProgram : public ::testing::Test {
 protected:
  qvtest::temp_dir dir;

  void SetUp() override {
    // As the program runs: SIGPIPE ignored, SIGINT with its default action.
    signal(SIGPIPE, SIG_IGN);
    // The previous action is kept because tests install their own handler; TearDown puts it back
    // for the tests that follow.
    old_int_ = signal(SIGINT, SIG_DFL);
  }
  void TearDown() override { signal(SIGINT, old_int_); }

  // The default mode makes the script executable; a test passes 0644 for a file that is found but
  // cannot be started.
  void script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    qvtest::write_file(dir.file(name), "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(chmod(dir.file(name).c_str(), mode), 0);
  }
  // The first entry stands in the place of argv[0]: it is not among the arguments the script sees,
  // and a program without arguments still gets it.
  int run(const std::string& program, std::vector<const char*> args = {"dummy"}) {
    return host().run_program(host().ctx, program.c_str(), args.data(), args.size());
  }
  uint16_t return_code() { return host().return_code(host().ctx); }

 private:
  sighandler_t old_int_ = SIG_DFL;
};

TEST_F(HostProgram, TheFileIsFoundLikeADosNameWithComThenExe) {
  const struct {
    const char* why;
    std::vector<const char*> files;  // each exits with its index + 10
    const char* program;
    int started;
    uint16_t code;
  } rows[] = {
      {"the name itself first", {"Q", "Q.COM", "Q.EXE"}, "Q", 0, 10},
      {".COM before .EXE", {"Q.EXE", "Q.COM"}, "Q", 0, 11},
      {".EXE alone, any case", {"q.exe"}, "Q", 0, 10},
      {"components ignore case", {"Sub/q.com"}, "SUB\\Q", 0, 10},
      {"an extension given must exist", {"Q.BAT.COM", "Q.COM"}, "Q.BAT", -1, 0},
      {"no such file", {}, "NOTHERE", -1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // A fresh directory for each row, so that a file from an earlier row cannot satisfy a later
    // search.
    qvtest::temp_dir here;
    ASSERT_EQ(mkdir(here.file("Sub").c_str(), 0755), 0);
    // The exit code tells which file ran. In the second row Q.EXE exits with 10 and Q.COM with 11,
    // so 11 shows that .COM was taken although it is listed second.
    for (size_t i = 0; i < row.files.size(); ++i) {
      qvtest::write_file(here.file(row.files[i]),
                         "#!/bin/sh\nexit " + std::to_string(10 + i) + "\n");
      ASSERT_EQ(chmod(here.file(row.files[i]).c_str(), 0755), 0);
    }
    EXPECT_EQ(run(here.path + "/" + row.program), row.started);
    EXPECT_EQ(return_code(), row.code);
  }
}

TEST_F(HostProgram, AFileThatCannotRunFailsToStartAndClearsTheLastCode) {
  script("EXIT3", "exit 3");
  script("PLAIN.COM", "exit 0", 0644);
  // The 3 left by this run gives the 0 expected below its meaning: a failed start has to clear it.
  ASSERT_EQ(run(dir.file("EXIT3")), 0);
  ASSERT_EQ(return_code(), 3);
  EXPECT_EQ(run(dir.file("PLAIN")), -1);
  EXPECT_EQ(return_code(), 0);
}

// A normal end gives the exit code in the low byte, so 255 is 0x0FF. An end by SIGINT gives 0x100
// and one by SIGKILL or SIGSEGV 0x200, both with a low byte of 0.
TEST_F(HostProgram, TheWordTellsHowTheProgramEnded) {
  const struct {
    const char* body;
    uint16_t code;
  } rows[] = {
      {"exit 0", 0x000},
      {"exit 3", 0x003},
      {"exit 255", 0x0FF},
      {"kill -INT $$; sleep 5", 0x100},
      {"kill -KILL $$; sleep 5", 0x200},
      {"kill -SEGV $$; sleep 5", 0x200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    script("END", row.body);
    EXPECT_EQ(run(dir.file("END")), 0);
    EXPECT_EQ(return_code(), row.code);
  }
}

volatile sig_atomic_t interrupted = 0;
void note_interrupt(int) { interrupted = 1; }

TEST_F(HostProgram, ACtrlCDuringTheRunEndsTheProgramNotTheCaller) {
  // The script signals its parent and then itself, as Ctrl-C at a terminal reaches both. The
  // parent's handler must not run for it, which the count of 0 below checks before raise() shows
  // that the handler is installed again.
  script("CTRLC", "kill -INT $PPID; kill -INT $$; sleep 5");
  interrupted = 0;
  signal(SIGINT, note_interrupt);
  EXPECT_EQ(run(dir.file("CTRLC")), 0);
  EXPECT_EQ(return_code(), 0x100);
  EXPECT_EQ(interrupted, 0);
  raise(SIGINT);  // the caller's own action is back
  EXPECT_EQ(interrupted, 1);
}

TEST_F(HostProgram, TheProgramGetsItsArgumentsEnvironmentAndDefaultSignals) {
  // SigIgn lists the ignored signals as a hexadecimal mask.
  script("SHOW",
         "printf '%s\\n' \"$@\" \"$QV_HOST_MARK\" > \"$OUT\"\n"
         "grep SigIgn /proc/$$/status >> \"$OUT\"");
  qvtest::scoped_env mark("QV_HOST_MARK", "inherited");
  qvtest::scoped_env out("OUT", dir.file("out"));
  // The backslashes and the blank inside an argument must arrive unchanged: "two words" is one
  // argument and gives one line.
  ASSERT_EQ(run(dir.file("SHOW"), {"dummy", "C:\\SPOOL\\12221621.SPL", "two words"}), 0);
  const std::string got = qvtest::read_file(dir.file("out"));
  EXPECT_EQ(got.substr(0, got.find("SigIgn")), "C:\\SPOOL\\12221621.SPL\ntwo words\ninherited\n");
  const unsigned long ignored =
      std::stoul(got.substr(got.find(":", got.find("SigIgn")) + 1), nullptr, 16);
  // Signal n is bit n - 1 of the mask, so SIGINT, 2, is 0x2 and SIGPIPE, 13, is 0x1000. An ignored
  // signal stays ignored across exec, and SetUp ignores SIGPIPE here, so the default has to be
  // restored for the program.
  for (const int sig : {SIGINT, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(sig);
    EXPECT_EQ(ignored & (1ul << (sig - 1)), 0u);
  }
}

// The first entry is not counted and the first argument needs no blank: 60 + 1 + 65 is 126 and
// fits, 60 + 1 + 66 is 127 and does not. Counting stops at the first argument that is too long, so
// the short "c" after it is dropped as well.
TEST(HostCommandTail, ArgumentsFitIn126CharactersJoinedByBlanks) {
  const std::string a60(60, 'a'), b65(65, 'b'), b66(66, 'b'), c126(126, 'c'), c127(127, 'c');
  const struct {
    const char* why;
    std::vector<const char*> args;
    size_t fit;
  } rows[] = {
      {"no arguments", {"dummy"}, 0},
      {"one of 126", {"dummy", c126.c_str()}, 1},
      {"one of 127", {"dummy", c127.c_str()}, 0},
      {"two making 126 with the blank", {"dummy", a60.c_str(), b65.c_str()}, 2},
      {"the second one too long drops the rest", {"dummy", a60.c_str(), b66.c_str(), "c"}, 1},
      {"empty arguments count their blank", {"dummy", "", "x"}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(qv::host::fitting_arguments(row.args.data(), row.args.size()), row.fit);
  }
}

}  // namespace
