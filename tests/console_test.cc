// SPDX-License-Identifier: Apache-2.0
// The console before calls that may block, and a console that does not take
// its text.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "run/outcome.h"
#include "support/run_binary.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

// The whole console text expected ahead of the first blocking call, CR LF pairs and blank line
// included. A scripted run and the built program are both compared with it by equality, so a
// change of wording or version has to be made here too.
const std::string banner = "QUIVAN( 8.2) -- printing to a EPSON printer\r\n\r\n";

// The scripted run logs console writes and calls in one list, os.calls. Their order there is what
// proves that a text was out before a call was made.
class console : public qvtest::scripted_run {
 protected:
  // What had reached the console handle when `call` was first made.
  std::string shown_before(const std::string& call) {
    // The loop stops at the first entry equal to `call`, so console text written after it, or
    // before a later repeat of it, does not count.
    std::string seen;
    for (const std::string& c : os.calls) {
      if (c == call) return seen;
      // Console entries read "console " and then the text. The prefix is eight characters, so
      // substr(8) leaves the text alone.
      if (c.rfind("console ", 0) == 0) seen += c.substr(8);
    }
    ADD_FAILURE() << call << " was never made";
    return seen;
  }
  // The length test has to come first: with a shorter text the unsigned subtraction would wrap and
  // compare would throw.
  static bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
};

TEST_F(console, IsOnTheScreenBeforeEveryCallThatMayBlock) {
  // Printer mode: the readiness check and the open of the device.
  os.statuses = {0x08, 0x90, 0x90};
  // No key is pressed, so the run goes past the wait prompt to open_printer. The prompt must then
  // be the last thing on the console.
  os.keys = {false};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(visible(shown_before("printer_status")), visible(banner));
  EXPECT_TRUE(
      ends_with(shown_before("open_printer"), "  or press ANY key to terminate this program\r\n"))
      << visible(shown_before("open_printer"));

  // Spool mode: the creation of the spool file, the probe of the print
  // queue and the queue program's run.
  start_afresh();
  os.env = {{"QV_SPOOL", "OUT/"}, {"QV_DPRINT", "LP"}};
  // Both vectors point to segment 0x2000. The memory below lies at segment 0x1FF0, which is 0x10
  // paragraphs or 256 bytes lower, the size of a DOS program prefix. Offset 0x80 there holds the
  // command tail: a length byte, 8, then the eight characters of " /D:LPT1".
  os.vectors[0x28] = os.vectors[0x2F] = 0x2000;
  os.memory[{0x1FF0, 0x80}] = std::string("\x08 /D:LPT1") + std::string(21, '\0');
  os.programs = {{0, 0}};
  // The file is stored under "A" although the argument is "a": the run looks names up in upper
  // case.
  os.files["A"].bytes = "a\n";
  EXPECT_EQ(run({"a"}), 0);
  EXPECT_EQ(visible(shown_before("create_new OUT/12221621.SPL")), visible(banner));
  EXPECT_TRUE(ends_with(shown_before("vector_segment"), " 100.0%  1 Pages"))
      << visible(shown_before("vector_segment"));
  EXPECT_TRUE(ends_with(shown_before("run_program"), " 100.0%  1 Pages"));
}

TEST_F(console, AFailingConsoleNeverStopsThePrintingAndIsReportedOnce) {
  os.statuses = {0x90};
  os.console_fails = true;
  os.files["A"].bytes = "a\n";
  os.files["B"].bytes = "b\n";
  // The missing file stands between two good ones, so the run must get past an input failure as
  // well as the dead console.
  EXPECT_EQ(run({"a", "missing", "b"}), qv::exit_input_failed);
  // Equality, not a search: a second report of the same failure would make the text longer and
  // fail here.
  EXPECT_EQ(os.errors, "quivan: writing to the console failed: Broken pipe\n");
  EXPECT_NE(os.printer.find("a\r\n"), std::string::npos);
  EXPECT_NE(os.printer.find("b\r\n"), std::string::npos);
  // "Page - 1 -" is ten characters and the form feed the eleventh. The last file ends on page 1
  // although another was printed before it.
  EXPECT_EQ(os.printer.substr(os.printer.size() - 11), "Page - 1 -\f");
}

// --- The built program ---------------------------------------------------------

struct spawned {
  // Stays -1 when no pipe could be made, which is why the tests assert a pid above 0 before they
  // go on.
  pid_t pid = -1;
  int err = -1;  // read end of its standard error
};

// Starts the formatter in `dir` with standard output on `out_fd`.
spawned start(const qvtest::temp_dir& dir, std::vector<std::string> args,
              std::vector<std::string> env, int out_fd) {
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return {};
  spawned s;
  s.pid = qvtest::start_formatter(dir.path, std::move(args), std::move(env), out_fd, err[1]);
  // The parent must drop its copy of the write end. While it is open, a read of s.err would never
  // see the end of the file.
  close(err[1]);
  s.err = err[0];
  return s;
}

// Everything left on `fd`, then the exit status of `pid`.
int finish(const spawned& s, std::string* err) {
  char buf[4096];
  // Read to the end before waiting: a child with much to say would block on a full pipe, and
  // waitpid would then never return.
  for (ssize_t n; (n = read(s.err, buf, sizeof buf)) > 0;) err->append(buf, static_cast<size_t>(n));
  close(s.err);
  int status = 0;
  waitpid(s.pid, &status, 0);
  // A run killed by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConsoleOnTheHost, TheBannerShowsWhileTheOpenOfAFifoBlocks) {
  qvtest::temp_dir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  std::vector<std::string> env = qvtest::host_run_env(dir);
  env.push_back("QV_PRN=" + dir.file("fifo"));
  const spawned s = start(dir, {}, env, out[1]);
  // With this copy closed, the run's exit ends the pipe, and the last read loop over out[0] can
  // finish.
  close(out[1]);
  ASSERT_GT(s.pid, 0);
  // No reader: the run blocks in the open, its banner already shown.
  std::string shown;
  // One deadline covers both loops, so waiting for the banner uses up time left for the run to
  // end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown.find("EPSON printer\r\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // The 100 ms limit brings the loop back to its deadline check even when nothing arrives.
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      shown.append(buf, static_cast<size_t>(n));
    }
  }
  EXPECT_EQ(visible(shown), visible(banner));
  // A reader lets the run go on to its end.
  const int reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // With O_NONBLOCK a FIFO opens for reading at once, writer or not, so the test itself cannot
  // hang in the open.
  ASSERT_GE(reader, 0);
  std::string printed;
  int status = 0;
  pid_t ended = 0;
  while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
    char buf[4096];
    const ssize_t n = read(reader, buf, sizeof buf);
    if (n > 0) printed.append(buf, static_cast<size_t>(n));
    // Nothing read means either an empty FIFO or no writer yet. Neither ends the loop; only
    // waitpid does, by returning something other than 0.
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ended = waitpid(s.pid, &status, WNOHANG);
  }
  // Without the kill a stuck run would keep its end of the console pipe open, and the loop over
  // out[0] would not end.
  if (ended == 0) kill(s.pid, SIGKILL);
  char buf[4096];
  // Bytes written between the last read and the exit are still in the FIFO, and closing the reader
  // would lose them.
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
    printed.append(buf, static_cast<size_t>(n));
  close(reader);
  ASSERT_EQ(ended, s.pid) << "the run did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  char rest[256];
  for (ssize_t n; (n = read(out[0], rest, sizeof rest)) > 0;)
    shown.append(rest, static_cast<size_t>(n));
  close(out[0]);
  close(s.err);
  EXPECT_NE(shown.find("Printer initialized\r\n"), std::string::npos);
  // An octal escape takes at most three digits, so "\0330" is two bytes: ESC and the character 0.
  EXPECT_EQ(printed.substr(0, 2), "\0330") << "the set-up went into the FIFO";
}

TEST(ConsoleOnTheHost, AConsoleThatTakesNothingIsReportedAtTheEnd) {
  struct row {
    const char* name;
    bool closed_pipe;
    std::string reason;
  } rows[] = {
      {"a full device", false, "No space left on device"},
      {"a pipe without reader", true, "Broken pipe"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    qvtest::temp_dir dir;
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    qvtest::write_file(dir.file("a.txt"), text);
    qvtest::write_file(dir.file("prn.out"), "");
    int out = -1, pipe_ends[2] = {-1, -1};
    if (r.closed_pipe) {
      ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
      // With the read end gone, each write to the pipe fails with EPIPE.
      close(pipe_ends[0]);
      out = pipe_ends[1];
    } else {
      out = open("/dev/full", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(out, 0);
    }
    std::vector<std::string> env = qvtest::host_run_env(dir);
    env.push_back("QV_PRN=prn.out");
    const spawned s = start(dir, {"a.txt"}, env, out);
    close(out);
    ASSERT_GT(s.pid, 0);
    std::string err;
    // The input is good in both rows, so this status comes from the console alone. A run killed by
    // SIGPIPE would give -1 here.
    EXPECT_EQ(finish(s, &err), qv::exit_input_failed);
    EXPECT_EQ(err, "quivan: writing to the console failed: " + r.reason + "\n");
    const std::string printed = qvtest::read_file(dir.file("prn.out"));
    EXPECT_NE(printed.find("line 4999\r\n"), std::string::npos) << "every line is printed";
  }
}

}  // namespace
