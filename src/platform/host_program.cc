// SPDX-License-Identifier: Apache-2.0
// Running a program: the file found like a DOS name, with .COM and .EXE
// tried for a name without extension, started directly (no shell, no search
// path) with the caller's environment, and waited for.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host_internal.h"

extern char** environ;

namespace qv::host {

namespace {

constexpr size_t tail_limit = 126;

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool has_extension(const char* name) {
  const char* last = name;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == '\\') last = p + 1;
  }
  return std::strchr(last, '.') != nullptr;
}

// The file to run; empty when there is none.
std::string program_file(const char* program, listing_cache* cache) {
  std::string path = resolve_name(program, cache);
  if (exists(path)) return path;
  if (has_extension(program)) return "";
  for (const char* extension : {".COM", ".EXE"}) {
    path = resolve_name((std::string(program) + extension).c_str(), cache);
    if (exists(path)) return path;
  }
  return "";
}

// While the program runs, the keyboard's signals are its own: a Ctrl-C ends
// it (an interrupted end), not this program. The child gets back the actions
// this program changed: SIGPIPE, and SIGINT and SIGQUIT unless they were
// already ignored when found.
struct signals_for_child {
  struct sigaction interrupt = {}, quit = {};
  posix_spawnattr_t attr;

  signals_for_child() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt);
    sigaction(SIGQUIT, &ignore, &quit);
    sigset_t reset;
    sigemptyset(&reset);
    sigaddset(&reset, SIGPIPE);
    if (interrupt.sa_handler != SIG_IGN) sigaddset(&reset, SIGINT);
    if (quit.sa_handler != SIG_IGN) sigaddset(&reset, SIGQUIT);
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigdefault(&attr, &reset);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  ~signals_for_child() {
    posix_spawnattr_destroy(&attr);
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
  }
};

}  // namespace

size_t fitting_arguments(const char* const* args, size_t nargs) {
  size_t length = 0;
  size_t fit = 0;
  for (size_t i = 1; i < nargs; ++i) {
    const size_t more = std::strlen(args[i]) + (fit ? 1 : 0);
    if (length + more > tail_limit) break;
    length += more;
    ++fit;
  }
  return fit;
}

// A signal leaves no exit code, so the low byte is 0 then.
uint16_t status_word(int wait_status) {
  if (WIFEXITED(wait_status)) return static_cast<uint16_t>(WEXITSTATUS(wait_status) & 0xFF);
  if (WIFSIGNALED(wait_status)) return WTERMSIG(wait_status) == SIGINT ? 0x100 : 0x200;
  return 0;
}

int run_program(void* ctx, const char* program, const char* const* args, size_t nargs) {
  context& c = as_context(ctx);
  c.return_code = 0;
  const std::string file = program && *program ? program_file(program, &c.listings) : "";
  if (file.empty()) {
    c.last_errno = ENOENT;
    return -1;
  }
  std::vector<char*> argv{const_cast<char*>(file.c_str())};
  const size_t fit = fitting_arguments(args, nargs);
  for (size_t i = 1; i <= fit; ++i) argv.push_back(const_cast<char*>(args[i]));
  argv.push_back(nullptr);

  signals_for_child signals;
  pid_t pid;
  const int error = posix_spawn(&pid, file.c_str(), nullptr, &signals.attr, argv.data(), environ);
  if (error != 0) {
    c.last_errno = error;
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      c.last_errno = errno;
      return 0;  // it was started; how it ended is unknown
    }
  }
  c.return_code = status_word(status);
  return 0;
}

uint16_t return_code(void* ctx) { return as_context(ctx).return_code; }

}  // namespace qv::host
