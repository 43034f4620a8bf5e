// SPDX-License-Identifier: Apache-2.0
// The keyboard: standard input watched without being read, and a terminal
// switched to single-key mode and back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host_internal.h"
#include "support/host_env.h"

namespace {

using qvtest::host;

// Puts something else on standard input for one test and then the original.
class HostKeyboard : public ::testing::Test {
 protected:
  // The duplicate keeps the original input open while tests replace descriptor 0, so that TearDown
  // can copy it back.
  void SetUp() override { saved_ = dup(0); }
  void TearDown() override {
    dup2(saved_, 0);
    ::close(saved_);
  }
  // Takes over `fd`: descriptor 0 becomes a second handle to the same open file and the one passed
  // in is closed. A caller that still needs its handle passes a dup() of it.
  void use_as_stdin(int fd) {
    ASSERT_EQ(dup2(fd, 0), 0);
    ::close(fd);
  }
  bool key() { return host().key_waiting(host().ctx); }

 private:
  int saved_ = -1;
};

enum class input { open_empty_pipe, pipe_with_data, pipe_at_end, dev_null, closed };

// Standard input for one case: a handle, or -1 for none; `writer` is the
// pipe's other end, kept open where the case needs it.
int make_input(input kind, int* writer) {
  if (kind == input::dev_null) return open("/dev/null", O_RDONLY);
  if (kind == input::closed) return -1;
  int p[2];
  if (pipe(p) != 0) return -1;
  if (kind == input::pipe_with_data && ::write(p[1], "k", 1) != 1) return -1;
  // With its one write end closed the pipe reads as ended. In the other cases the writer has to
  // stay open, or the empty pipe would be at its end too.
  if (kind == input::pipe_at_end) {
    ::close(p[1]);
  } else {
    *writer = p[1];
  }
  return p[0];
}

TEST_F(HostKeyboard, InputOtherThanATerminalCountsWhenReadableOrAtEnd) {
  const struct {
    const char* why;
    input kind;
    bool key;
  } rows[] = {
      {"a pipe held open, empty", input::open_empty_pipe, false},
      {"a pipe with data", input::pipe_with_data, true},
      {"a pipe at its end", input::pipe_at_end, true},
      {"/dev/null", input::dev_null, true},
      {"closed", input::closed, true},
  };
  // The closed case stands last: once descriptor 0 is free, the next pipe or open would be given 0
  // itself, and use_as_stdin would close it again.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    int writer = -1;
    const int fd = make_input(row.kind, &writer);
    if (fd >= 0) {
      use_as_stdin(fd);
    } else {
      // make_input also returns -1 when a pipe or a write fails; this tells such a failure from
      // the case that wants no input.
      ASSERT_EQ(row.kind, input::closed);
      ::close(0);
    }
    EXPECT_EQ(key(), row.key);
    EXPECT_EQ(key(), row.key);  // asking again changes nothing
    if (writer >= 0) ::close(writer);
  }
}

TEST_F(HostKeyboard, AWaitingKeyIsLeftForTheNextReader) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(::write(p[1], "k", 1), 1);
  use_as_stdin(p[0]);
  // Both the question and the idle call come before the read, so a byte taken by either would be
  // missing below.
  ASSERT_TRUE(key());
  host().idle(host().ctx);
  char c = 0;
  EXPECT_EQ(::read(0, &c, 1), 1);
  EXPECT_EQ(c, 'k');
  ::close(p[1]);
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST_F(HostKeyboard, ATerminalTakesOneKeyWithoutEchoDuringTheWaitOnly) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios found;
  ASSERT_EQ(tcgetattr(slave, &found), 0);
  ASSERT_TRUE(found.c_lflag & ICANON);
  // use_as_stdin closes what it is given; `slave` itself stays open to read the mode and the key
  // later.
  use_as_stdin(dup(slave));
  ASSERT_EQ(::write(master, "k", 1), 1);  // typed, but no Enter
  EXPECT_FALSE(key());                    // line mode holds it back

  host().key_wait_mode(host().ctx, true);
  termios waiting;
  ASSERT_EQ(tcgetattr(slave, &waiting), 0);
  EXPECT_FALSE(waiting.c_lflag & ICANON);
  EXPECT_FALSE(waiting.c_lflag & ECHO);
  // With ISIG kept, Ctrl-C still raises its signal during the wait.
  EXPECT_TRUE(waiting.c_lflag & ISIG);
  EXPECT_EQ(waiting.c_cc[VMIN], 1);
  EXPECT_EQ(waiting.c_cc[VTIME], 0);
  EXPECT_TRUE(key());
  host().key_wait_mode(host().ctx, true);  // a second "on" keeps the found mode
  host().key_wait_mode(host().ctx, false);

  termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(same_mode(after, found));
  // The terminal is in line mode again, where a read may wait for an Enter that is not coming.
  // Without blocking, a lost key fails the test instead of hanging it.
  ASSERT_EQ(fcntl(slave, F_SETFL, O_NONBLOCK), 0);
  char c = 0;
  EXPECT_EQ(::read(slave, &c, 1), 1);
  EXPECT_EQ(c, 'k');
  ::close(slave);
  ::close(master);
}

TEST_F(HostKeyboard, AProgramThatExitsDuringTheWaitPutsTheTerminalBack) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios found;
  ASSERT_EQ(tcgetattr(slave, &found), 0);
  // The mode belongs to the terminal, not to a process, so what the child leaves behind is visible
  // here through `slave`. The child leaves by exit(), which runs the exit handlers, without
  // switching the wait off first.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(slave, 0);
    qv::host_start();
    host().key_wait_mode(host().ctx, true);
    termios waiting;
    tcgetattr(0, &waiting);
    exit(waiting.c_lflag & ICANON ? 2 : 0);  // 2: the mode never changed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(same_mode(after, found));
  ::close(slave);
  ::close(master);
}

}  // namespace
