// SPDX-License-Identifier: Apache-2.0
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvtest {

// Runs a program to its end and returns its output, errors and exit status, with helpers for
// users, directories and files around it. run_program spawns the child on three pipes, serves them
// from one poll loop until both outputs close or the time limit passes, then reaps it.
// as_other_user rewrites a set of options so that setpriv starts the program under another id, and
// other_user_unavailable tells beforehand what stands in the way. temp_dir owns its directory from
// construction to destruction.
run_result run_program(const run_options& o) {
  int in[2], out[2], err[2];
  // Without O_CLOEXEC the child would inherit the write end of its own input and never see it end.
  // The copies made as 0, 1 and 2 do not carry the flag.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.cwd.c_str());

  std::string program = o.program.empty() ? std::string(QV_BINARY) : o.program;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : o.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent has to drop the child's ends: while it held a write end of an output pipe, read
  // would never report the end and the loop would not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error("spawn " + program);

  // A child that exits without reading its input would otherwise end the test process by SIGPIPE;
  // now write fails and the input is closed. The setting covers the whole process and remains
  // after the return.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  int in_fd = in[1];
  // With nothing to send, the child sees end of file at once.
  if (o.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  run_result r;
  bool out_open = true, err_open = true;
  char buf[65536];
  timespec started{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  while (out_open || err_open) {
    pollfd p[3];
    int n = 0;
    if (out_open) p[n++] = {out[0], POLLIN, 0};
    if (err_open) p[n++] = {err[0], POLLIN, 0};
    if (in_fd >= 0) p[n++] = {in_fd, POLLOUT, 0};
    int wait_ms = -1;
    if (o.hang_guard_ms > 0) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      // The nanosecond part may be negative and still adds up: from 1.9 s to 3.1 s is 2000 - 800 =
      // 1200 ms.
      const long spent =
          (now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000;
      if (spent >= o.hang_guard_ms) {
        r.hung = true;
        // The waitpid after the loop reaps the killed child, and output gathered so far is kept.
        kill(pid, SIGKILL);
        break;
      }
      wait_ms = static_cast<int>(o.hang_guard_ms - spent);
    }
    // A timeout or an interrupted poll goes round again, where the time limit is measured afresh.
    if (poll(p, n, wait_ms) <= 0) continue;
    for (int i = 0; i < n; ++i) {
      // A hang-up counts as an event too: the read then returns 0, which closes that stream.
      if (!p[i].revents) continue;
      if (p[i].fd == in_fd) {
        ssize_t w = write(in_fd, o.input.data() + written, o.input.size() - written);
        if (w > 0) written += w;
        if (w < 0 || written == o.input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t got = read(p[i].fd, buf, sizeof buf);
      if (got <= 0) {
        if (p[i].fd == out[0])
          out_open = false;
        else
          err_open = false;
      } else {
        (p[i].fd == out[0] ? r.out : r.err).append(buf, got);
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ends either by exit or by a signal, so only one of the two fields is set here.
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string other_user_unavailable() {
  if (geteuid() != 0) return "running as another user needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) return "/usr/bin/setpriv is not installed";
  return "";
}

run_options as_other_user(run_options o) {
  const std::string id = std::to_string(other_uid);
  // "--" keeps setpriv from taking the program's arguments as its own. The program name must be
  // read here, before o.program is replaced below.
  std::vector<std::string> args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--",
                                   o.program.empty() ? std::string(QV_BINARY) : o.program};
  args.insert(args.end(), o.args.begin(), o.args.end());
  o.args = std::move(args);
  o.program = "/usr/bin/setpriv";
  return o;
}

temp_dir::temp_dir() {
  // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
  char tmpl[] = "/tmp/quivan-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  path = tmpl;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path, ec);
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  // Existing contents are replaced; the directory must already exist, since ofstream creates none.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qvtest
