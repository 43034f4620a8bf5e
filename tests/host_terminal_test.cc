// SPDX-License-Identifier: Apache-2.0
// The built program on a real pseudo-terminal, with a printer device that
// cannot be reached (a terminal whose other side is still locked: opening it
// fails with EIO), so that it prompts and waits for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

constexpr int patience_ms = 20000;  // only so that a fault fails, not hangs
constexpr const char* prompt_end = "press ANY key to terminate";

class HostTerminal : public ::testing::Test {
 protected:
  qvtest::temp_dir dir;
  int master = -1, slave = -1;
  int locked = -1;  // the printer that cannot be reached
  termios found{};
  pid_t pid = -1;
  std::string output;

  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(tcgetattr(slave, &found), 0);
    locked = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    qvtest::write_file(dir.file("notes.txt"), "never printed\n");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ::close(locked);
    ::close(slave);
    ::close(master);
  }

  // Starts the program on the terminal, with the signals' default actions,
  // in its own session; or, as a shell's job is, in its own process group
  // of this session, where a stop signal stops it.
  void start(bool own_session = true, const std::string& printer = "") {
    const std::string prn = "QV_PRN=" + (printer.empty() ? std::string(ptsname(locked)) : printer);
    std::vector<std::string> env{prn, "TZ=UTC", "SOURCE_DATE_EPOCH=1797956465"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = QV_BINARY, arg = "notes.txt";
    char* argv[] = {program.data(), arg.data(), nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&fa, slave, fd);
    posix_spawn_file_actions_addchdir_np(&fa, dir.path.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigfillset(&defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, (own_session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP) |
                                        POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(rc, 0);
  }

  // Reads what the program writes until `text` has appeared.
  bool read_until(const std::string& text) {
    for (int waited = 0; output.find(text) == std::string::npos; waited += 50) {
      if (waited > patience_ms) return false;
      drain(50);
    }
    return true;
  }
  // Reads what has arrived within `ms`; false when nothing did.
  bool drain(int ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[512];
    const ssize_t got = ::read(master, buf, sizeof buf);
    if (got <= 0) return false;
    output.append(buf, static_cast<size_t>(got));
    return true;
  }
  // Waits until the program has put the terminal into single-key mode.
  bool single_key_mode() {
    for (int waited = 0; waited <= patience_ms; waited += 10) {
      termios now;
      if (tcgetattr(slave, &now) == 0 && !(now.c_lflag & ICANON)) return true;
      usleep(10000);
    }
    return false;
  }
  // The program's wait status once it has ended.
  int end_status() {
    int status = 0;
    for (int waited = 0; waited <= patience_ms; waited += 10) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return status;
      }
      drain(10);
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
  void expect_terminal_as_found() {
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
    EXPECT_EQ(after.c_iflag, found.c_iflag);
    EXPECT_EQ(after.c_oflag, found.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], found.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], found.c_cc[VTIME]);
  }
};

TEST_F(HostTerminal, AKeyEndsTheWaitAndStaysForTheShell) {
  start();
  ASSERT_TRUE(read_until(prompt_end)) << output;
  EXPECT_NE(output.find("The printer is in an UNDETERMINED state (0)"), std::string::npos)
      << output;
  ASSERT_TRUE(single_key_mode());
  while (drain(0)) {
  }  // the prompt was complete before the mode changed
  const size_t prompt_at = output.size();
  ASSERT_EQ(::write(master, "k", 1), 1);  // one key, no Enter
  const int status = end_status();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  while (drain(0)) {
  }
  EXPECT_EQ(output.substr(prompt_at), "") << "the key was echoed or more was written";
  expect_terminal_as_found();
  ASSERT_EQ(fcntl(slave, F_SETFL, O_NONBLOCK), 0);
  char key = 0;
  EXPECT_EQ(::read(slave, &key, 1), 1);
  EXPECT_EQ(key, 'k');
}

TEST_F(HostTerminal, ASignalDuringTheWaitRestoresTheTerminalAndEndsTheProgram) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    output.clear();
    start();
    ASSERT_TRUE(read_until(prompt_end)) << output;
    ASSERT_TRUE(single_key_mode());
    ASSERT_EQ(kill(pid, sig), 0);
    const int status = end_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    expect_terminal_as_found();
  }
}

TEST_F(HostTerminal, AStopGivesTheTerminalBackUntilTheWaitGoesOn) {
  start(false);
  ASSERT_TRUE(read_until(prompt_end)) << output;
  ASSERT_TRUE(single_key_mode());
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  expect_terminal_as_found();
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(single_key_mode()) << "the wait takes single keys again";
  ASSERT_EQ(::write(master, "k", 1), 1);
  status = end_status();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  expect_terminal_as_found();
}

TEST_F(HostTerminal, ARunEndsWithALineEndOnATerminal) {
  // The console's last line, "... 1 Pages", has no line end of its own; on a
  // terminal one is added so that the shell's prompt starts a line.
  qvtest::write_file(dir.file("printed.prn"), "");
  start(true, dir.file("printed.prn"));
  ASSERT_TRUE(read_until("1 Pages"));
  const int status = end_status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  while (drain(100)) {
  }
  const std::string tail = output.substr(output.rfind("1 Pages") + 7);
  ASSERT_FALSE(tail.empty()) << "no line end after the last line";
  EXPECT_EQ(tail.find_first_not_of("\r"), tail.size() - 1) << "one line end";
  EXPECT_EQ(tail.back(), '\n');
}

}  // namespace
