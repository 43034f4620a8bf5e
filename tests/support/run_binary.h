// SPDX-License-Identifier: Apache-2.0
// Runs the built program the way a user does, for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qvtest {

struct run_result {
  int exit_code = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;      // the signal that ended it, or 0
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
  bool hung = false;   // it outlived its hang guard and was killed
};

struct run_options {
  std::vector<std::string> args;  // arguments after the program name
  std::vector<std::string> env;   // the whole environment, NAME=value each
  std::string cwd;                // working directory; empty for the current
  std::string input;              // fed to standard input, then closed
  std::string program;            // empty for the built formatter
  int hang_guard_ms = 0;          // kill it after this long (0: never); a guard
                                  // against a hang, never a measure of speed
};

run_result run_program(const run_options& o);

// Starts the built formatter and leaves it running: in `cwd`, with `args`
// and the whole environment `env`, standard input /dev/null, standard
// output on `out_fd` and standard error on `err_fd` (-1 for /dev/null
// either). Its process id, which the caller waits for; -1 when it did not
// start.
pid_t start_formatter(const std::string& cwd, std::vector<std::string> args,
                      std::vector<std::string> env, int out_fd, int err_fd);

// Why nothing can be run as another user here (not root, no setpriv), or "".
std::string other_user_unavailable();
// `o` changed to run as the unprivileged user nobody (uid and gid 65534, no
// supplementary groups), through setpriv. The program, and every argument
// and environment value that names a file (also within a list of options,
// as LSAN_OPTIONS=suppressions=FILE), are used where they are when that
// user can reach them, else as copies in a folder that user can enter (made
// here, removed when the test process ends): the build may stand in a
// private folder, such as root's home.
run_options as_other_user(run_options o);
inline constexpr unsigned other_uid = 65534;

// A fresh temporary directory, removed with everything in it on destruction.
struct temp_dir {
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The environment of a formatter run on the host in `dir`: UTC, the clock
// fixed (SOURCE_DATE_EPOCH) and no print scheduler (CUPS_SERVER a socket in
// `dir` that is not there).
std::vector<std::string> host_run_env(const temp_dir& dir);
// A formatter run in `dir` with `args` that prints into the file prn.out
// there (QV_PRN, made empty here): `env`, then host_run_env (of two
// settings of one name, the first counts).
run_options printer_file_run(const temp_dir& dir, std::vector<std::string> args,
                             std::vector<std::string> env);

}  // namespace qvtest
