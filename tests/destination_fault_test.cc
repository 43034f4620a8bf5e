// SPDX-License-Identifier: Apache-2.0
// Faults of the destination on the host: a full disk, a FIFO whose reader
// goes away, a symbolic link planted at the spool name, and signals while
// the run is blocked writing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run/run.h"
#include "support/run_binary.h"

namespace {

using qvtest::read_file;
using qvtest::run_options;
using qvtest::temp_dir;
using qvtest::write_file;

// Runs the formatter in `dir` on one file, spooling into `spool`.
qvtest::run_result spool_run(const temp_dir& dir, const std::string& file,
                             const std::string& spool) {
  run_options o;
  o.cwd = dir.path;
  o.args = {file};
  o.env = qvtest::host_run_env(dir);
  o.env.push_back("QV_SPOOL=" + spool);
  o.env.push_back("QV_DPRINT=/bin/true");
  return qvtest::run_program(o);
}

std::string big_text() {
  std::string s;
  for (int i = 0; i < 20000; ++i)
    s += "line " + std::to_string(i) + " of a file too big for a pipe\n";
  return s;
}

TEST(DestinationFault, FullSpoolDirectory) {
  temp_dir dir;
  const std::string spool = dir.file("small");
  mkdir(spool.c_str(), 0755);
  if (mount("tmpfs", spool.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  write_file(dir.file("big.txt"), big_text());
  const auto r = spool_run(dir, "big.txt", "small/");
  umount(spool.c_str());
  EXPECT_EQ(r.exit_code, qv::exit_output_failed);
  EXPECT_EQ(r.err, "\nquivan: writing to small/12221621.SPL failed: No space left on device\n");
  EXPECT_EQ(r.out.find("spooled, as directed"), std::string::npos) << "nothing is handed on";
}

// A link at the spool name is passed over like any name in use: the run
// spools under the next name and the link's target is never touched.
TEST(DestinationFault, SymbolicLinkAtTheSpoolNameIsPassedOver) {
  temp_dir dir;
  write_file(dir.file("precious"), "keep me");
  ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("12221621.SPL").c_str()), 0);
  write_file(dir.file("a.txt"), "a\n");
  const auto r = spool_run(dir, "a.txt", "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("Could not open the SPOOL"), std::string::npos) << r.out;
  EXPECT_NE(read_file(dir.file("12221621.SP1")).find("A.TXT"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("precious")), "keep me");
}

// Starts the formatter printing big.txt into the FIFO `fifo` in printer
// mode; returns its process id. (A spool file is always a new regular file,
// so only the printer device can block the run.)
pid_t start_into_fifo(const temp_dir& dir) {
  std::vector<std::string> env = qvtest::host_run_env(dir);
  env.push_back("QV_PRN=" + dir.file("fifo"));
  // Its standard error is the test's.
  return qvtest::start_formatter(dir.path, {"big.txt"}, env, -1, STDERR_FILENO);
}

TEST(DestinationFault, FifoWhoseReaderGoesAway) {
  temp_dir dir;
  write_file(dir.file("big.txt"), big_text());
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const pid_t pid = start_into_fifo(dir);
  ASSERT_GT(pid, 0);
  const int reader = open(dir.file("fifo").c_str(), O_RDONLY);
  char buf[1024];
  ASSERT_GT(read(reader, buf, sizeof buf), 0);
  close(reader);  // the reader goes away mid-job
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "SIGPIPE must not end the run";
  EXPECT_EQ(WEXITSTATUS(status), qv::exit_output_failed);
}

// Waits until the pipe behind `reader` is full and process `pid` sleeps: it
// is blocked writing to it. False after 20 s, so that a fault fails, not hangs.
bool blocked_on_full_pipe(pid_t pid, int reader) {
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  for (int waited = 0; waited < 20000; ++waited) {
    int queued = 0;
    if (capacity > 0 && ioctl(reader, FIONREAD, &queued) == 0 && queued >= capacity) {
      // The state follows the command name in parentheses.
      const std::string stat = read_file(stat_path);
      const size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') {
        return true;
      }
    }
    usleep(1000);
  }
  return false;
}

TEST(DestinationFault, SignalsWhileBlockedOnTheDestination) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    temp_dir dir;
    write_file(dir.file("big.txt"), big_text());
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = start_into_fifo(dir);
    ASSERT_GT(pid, 0);
    const int reader = open(fifo.c_str(), O_RDONLY);
    char buf[4096];
    ASSERT_GT(read(reader, buf, sizeof buf), 0);
    // The run now fills the pipe and blocks; the signal finds it there.
    ASSERT_TRUE(blocked_on_full_pipe(pid, reader)) << "the run never blocked on the FIFO";
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    close(reader);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig) << "the shell sees 128 + the signal";
  }
}

}  // namespace
