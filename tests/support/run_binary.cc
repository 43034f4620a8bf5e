// SPDX-License-Identifier: Apache-2.0
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace qvtest {

// Starts programs for tests: run_program feeds one its input and gathers its output, errors and
// exit state, while start_formatter launches QV_BINARY and returns at once. as_other_user rewrites
// a run to go through setpriv, swapping files that user cannot reach for copies that last until
// the test process ends. printer_file_run prepares a run inside a temp_dir, which must outlive
// that run because its destructor removes the folder. The option builders start nothing
// themselves; their result goes to run_program.
run_result run_program(const run_options& o) {
  int in[2], out[2], err[2];
  // Close-on-exec leaves the child only the copies made as 0, 1 and 2. If it inherited the write
  // end of its own input, it would never see the end of that input.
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
  // The child's environment is o.env alone; nothing is inherited from the test process.
  for (const auto& e : o.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop the child's ends: its own copies of the write ends would keep out and err
  // from ever reaching end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error("spawn " + program);

  // A child that exits without reading its input would otherwise kill the test process at the next
  // write. Ignored, the signal becomes a failed write, handled below. The setting stays in force
  // for the whole process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  int in_fd = in[1];
  if (o.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  run_result r;
  bool out_open = true, err_open = true;
  char buf[65536];
  timespec started{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  // Runs until both outputs reach end of file, not until the child exits: a process it leaves
  // behind with these descriptors open keeps the loop going, up to the hang guard if there is one.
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
      const long spent =
          (now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1000000;
      if (spent >= o.hang_guard_ms) {
        r.hung = true;
        kill(pid, SIGKILL);
        break;
      }
      // Only the time left is waited for: a guard of 5000 with 1200 spent gives 3800. Without a
      // guard poll waits with no limit.
      wait_ms = static_cast<int>(o.hang_guard_ms - spent);
    }
    // A timeout or an interrupted poll goes back to the top, where the guard is measured again.
    if (poll(p, n, wait_ms) <= 0) continue;
    for (int i = 0; i < n; ++i) {
      // Any event counts, not just the one asked for: a hang-up leads to a read that returns 0,
      // which marks that output closed.
      if (!p[i].revents) continue;
      if (p[i].fd == in_fd) {
        ssize_t w = write(in_fd, o.input.data() + written, o.input.size() - written);
        if (w > 0) written += w;
        // Closing after the last byte gives the child its end of input. A failed write, as when
        // the child has closed its end, stops the feeding too.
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
  // Also collects a child killed by the guard, which would otherwise remain a zombie.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// Returns the child's pid, or -1 when it could not be started; the caller has to wait for it.
// Input is /dev/null, and a negative out_fd or err_fd sends that stream there too. The vectors are
// taken by value so that data() gives the writable strings posix_spawn's argument types ask for.
pid_t start_formatter(const std::string& cwd, std::vector<std::string> args,
                      std::vector<std::string> env, int out_fd, int err_fd) {
  const std::string binary = QV_BINARY;
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (err_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  else
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // After a failed spawn the content of pid is unspecified, so it is set again.
  if (posix_spawn(&pid, binary.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Gives the reason why as_other_user cannot work here, or an empty string when it can: changing
// the user id takes root, and the change is made by setpriv.
std::string other_user_unavailable() {
  if (geteuid() != 0) return "running as another user needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) return "/usr/bin/setpriv is not installed";
  return "";
}

namespace {

// Whether the user other_uid, who owns nothing here and is in no group of
// ours, can pass through every folder above `path`. The file's own mode
// is not asked: a test may make a file unreadable on purpose.
bool reachable_by_other_user(const std::filesystem::path& path) {
  for (std::filesystem::path dir = path.parent_path(); !dir.empty();
       dir = dir.parent_path()) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    // The parent of the root is the root itself, so without this the walk would never end. A
    // relative path ends it through the empty parent.
    if (dir == dir.root_path()) break;
  }
  return true;
}

// Copies of the files that the other user runs or reads, in a folder that
// user can enter, made at the first copy and removed with everything in
// it when the test process ends. A copy keeps its file's name (a program
// may name its socket or state after it), one folder per file.
class reachable_copies {
 public:
  ~reachable_copies() {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string copy_of(const std::string& original) {
    // Held through the whole copy, so two threads asking for the same file share one copy.
    std::lock_guard<std::mutex> hold(lock_);
    // A file is copied once; later changes to the original do not reach the copy.
    if (auto it = made_.find(original); it != made_.end()) return it->second;
    if (root_.empty()) {
      char tmpl[] = "/tmp/quivan-other-user-XXXXXX";
      if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
      root_ = tmpl;
      // mkdtemp makes the folder for its owner alone; the other user could not enter it without
      // this.
      chmod(root_.c_str(), 0755);
    }
    // Numbered by the copies made so far, 0 then 1 and so on, so files of the same name from
    // different folders do not collide.
    const std::string dir = root_ + "/" + std::to_string(made_.size());
    std::filesystem::create_directory(dir);
    chmod(dir.c_str(), 0755);
    const std::string copy = dir + "/" + std::filesystem::path(original).filename().string();
    std::filesystem::copy_file(original, copy);
    struct stat st;
    if (stat(original.c_str(), &st) != 0) throw std::runtime_error("stat " + original);
    // The mode goes along, so a file made unreadable on purpose is just as unreadable in its copy.
    chmod(copy.c_str(), st.st_mode & 07777);
    made_.emplace(original, copy);
    return copy;
  }

 private:
  std::mutex lock_;
  std::string root_;
  std::map<std::string, std::string> made_;
};

reachable_copies& copies() {
  static reachable_copies made;
  return made;
}

// `value` itself when the other user can reach it or it is no file's
// absolute path, else the path of a copy that user can reach.
std::string reachable(const std::string& value) {
  if (value.empty() || value[0] != '/') return value;
  std::error_code ec;
  // A folder, a missing file or a failed lookup is handed back unchanged.
  if (!std::filesystem::is_regular_file(value, ec) || reachable_by_other_user(value))
    return value;
  return copies().copy_of(value);
}

}  // namespace

run_options as_other_user(run_options o) {
  const std::string id = std::to_string(other_uid);
  // The "--" ends setpriv's own options, so arguments that start with a dash reach the program.
  std::vector<std::string> args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--",
                                   reachable(o.program.empty() ? QV_BINARY : o.program)};
  for (const std::string& a : o.args) args.push_back(reachable(a));
  o.args = std::move(args);
  // A value that is a file, or a list of NAME=VALUE options separated by
  // ':' (as the sanitizers read theirs: suppressions=FILE).
  for (std::string& e : o.env) {
    const size_t eq = e.find('=');
    if (eq == std::string::npos) continue;
    std::string value = e.substr(eq + 1);
    // A value that starts with a slash is taken whole, even with a ':' in it. Otherwise each
    // option is looked at by itself: in "suppressions=/a/s.txt:x=1" only the path can change.
    if (value.empty() || value[0] == '/') {
      e = e.substr(0, eq + 1) + reachable(value);
      continue;
    }
    std::string options;
    // The <= keeps an empty last option, so "a=1:" comes out with its colon.
    for (size_t at = 0; at <= value.size();) {
      size_t end = value.find(':', at);
      if (end == std::string::npos) end = value.size();
      std::string option = value.substr(at, end - at);
      if (const size_t inner = option.find('='); inner != std::string::npos)
        option = option.substr(0, inner + 1) + reachable(option.substr(inner + 1));
      options += (at == 0 ? "" : ":") + option;
      at = end + 1;
    }
    e = e.substr(0, eq + 1) + options;
  }
  // Set last, because the argument list above still needed the program's own path.
  o.program = "/usr/bin/setpriv";
  return o;
}

temp_dir::temp_dir() {
  char tmpl[] = "/tmp/quivan-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  path = tmpl;
}

temp_dir::~temp_dir() {
  // With an error code remove_all reports failures here instead of throwing out of the destructor,
  // which would end the process.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Fixes the time zone and SOURCE_DATE_EPOCH so that runs do not depend on the host's clock
// settings, and points CUPS_SERVER at a socket path inside the test's own folder.
std::vector<std::string> host_run_env(const temp_dir& dir) {
  return {"TZ=UTC", "SOURCE_DATE_EPOCH=1797956465", "CUPS_SERVER=" + dir.file("none.sock")};
}

run_options printer_file_run(const temp_dir& dir, std::vector<std::string> args,
                             std::vector<std::string> env) {
  run_options o;
  o.cwd = dir.path;
  o.args = std::move(args);
  o.env = std::move(env);
  o.env.push_back("QV_PRN=prn.out");
  for (std::string& e : host_run_env(dir)) o.env.push_back(std::move(e));
  // The output file exists, empty, even if the program never writes to it. A second call for the
  // same folder wipes the earlier output, so read that first.
  write_file(dir.file("prn.out"), "");
  return o;
}

}  // namespace qvtest
