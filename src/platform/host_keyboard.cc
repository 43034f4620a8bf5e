// SPDX-License-Identifier: Apache-2.0
// The keyboard: standard input watched without reading, and a terminal put
// into single-key mode for a wait and always put back.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/host_internal.h"

namespace qv::host {

namespace {

constexpr int stdin_handle = 0;
constexpr int idle_ms = 10;

void restore_at_exit() { restore_terminal(&the_context().keyboard); }

void restore_and_end(int sig) {
  restore_terminal(&the_context().keyboard);
  // The signal is blocked while this runs; once it returns, the default
  // action ends the program as the signal would have.
  signal(sig, SIG_DFL);
  raise(sig);
}

// Ctrl-Z while a key is awaited: the shell gets its terminal back as it
// was while the program is stopped, and the wait its single keys again once
// the program goes on.
void stop_and_go_on(int) {
  keyboard_state& k = the_context().keyboard;
  const bool waiting = k.changed;
  termios waiting_mode{};
  if (waiting && tcgetattr(stdin_handle, &waiting_mode) == 0) {
    tcsetattr(stdin_handle, TCSANOW, &k.found);
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction self {};
  sigaction(SIGTSTP, &stop, &self);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &self, nullptr);
  if (waiting) tcsetattr(stdin_handle, TCSANOW, &waiting_mode);
}

}  // namespace

// Readable data, end of file, a hang-up or a closed standard input all
// count: whatever is there, an unattended run must not wait for a person.
bool key_waiting(void*) {
  pollfd p{stdin_handle, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

void idle(void*) { poll(nullptr, 0, idle_ms); }

// Canonical mode would hold a key back until Enter; echo would show it. The
// signal keys still work.
void key_wait_mode(void* ctx, bool on) {
  keyboard_state& k = as_context(ctx).keyboard;
  if (!on) {
    restore_terminal(&k);
    return;
  }
  if (k.changed) return;
  termios mode;
  if (tcgetattr(stdin_handle, &mode) != 0) return;  // not a terminal
  k.found = mode;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // `found` first
  k.changed = 1;
  if (tcsetattr(stdin_handle, TCSANOW, &mode) != 0) k.changed = 0;
}

void restore_terminal(keyboard_state* k) {
  if (!k->changed) return;
  tcsetattr(stdin_handle, TCSANOW, &k->found);
  k->changed = 0;
}

// A signal that was ignored when the program started stays ignored.
void install_terminal_guards() {
  the_context();  // constructed now, never first inside a handler
  std::atexit(restore_at_exit);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction found {};
    if (sigaction(sig, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) continue;
    struct sigaction guard {};
    guard.sa_handler = restore_and_end;
    sigemptyset(&guard.sa_mask);
    sigaction(sig, &guard, nullptr);
  }
  struct sigaction found {};
  if (sigaction(SIGTSTP, nullptr, &found) == 0 && found.sa_handler != SIG_IGN) {
    struct sigaction guard {};
    guard.sa_handler = stop_and_go_on;
    sigemptyset(&guard.sa_mask);
    sigaction(SIGTSTP, &guard, nullptr);
  }
}

}  // namespace qv::host
