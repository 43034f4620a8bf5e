// SPDX-License-Identifier: Apache-2.0
#include "support/host_scheduler.h"

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace qvtest {

namespace {

// Runs a cupsd of its own in a temporary directory and drives it with CUPS's command-line tools
// and library. The constructor lays out the directories, writes the configuration, spawns the
// daemon and polls it until it answers; a positive pid_ marks success, and the destructor stops
// that process. Queues and filters are added after that, jobs go in through run_client, request_id
// finds a job's id in lp's output, and wait_until_idle and job_state tell how it ended. Tools and
// direct HTTP connections alike reach the daemon through socket_.
const char* const cupsd = "/usr/sbin/cupsd";
const char* const cups_exec = "/usr/lib/cups/daemon/cups-exec";
// Optional, unlike the programs that unavailable() checks: the constructor links it when it is
// there, and only drivers_unavailable() insists on it.
const char* const cups_driverd = "/usr/lib/cups/daemon/cups-driverd";
const char* const lpadmin = "/usr/sbin/lpadmin";
const char* const lpstat = "/usr/bin/lpstat";
const char* const lp = "/usr/bin/lp";
// The polling loops count only their own sleeps against this, not the time their client programs
// take, so a wait can last longer than 20 seconds.
constexpr int patience_ms = 20000;

// The device of every test queue, under the schemes qvcopy: and parallel:.
// The job's file (argument 6, or standard input) is copied to the URI's path
// under a temporary name, then renamed. Mode 0700 makes the scheduler run it
// as root.
const char* const copy_backend =
    "#!/bin/sh\n"
    "if [ $# -eq 0 ]; then echo 'direct qvcopy \"Unknown\" \"Copy to a file\"'; exit 0; fi\n"
    "to=${DEVICE_URI#*:}\n"
    "if [ $# -ge 6 ]; then cp \"$6\" \"$to.part\"; else cat > \"$to.part\"; fi || exit 1\n"
    "mv \"$to.part\" \"$to\"\n";

// Each filter_env entry must hold a '='. The first one splits it, so "A=b=c" becomes "SetEnv A
// b=c". The directories named here must match those the constructor makes, and the error log must
// stay where log() reads it.
std::string files_conf(const std::string& d, const scheduler_setup& setup) {
  std::string set_env;
  if (!setup.data_dir.empty()) set_env += "DataDir " + setup.data_dir + "\n";
  for (const std::string& e : setup.filter_env) {
    const size_t eq = e.find('=');
    set_env += "SetEnv " + e.substr(0, eq) + " " + e.substr(eq + 1) + "\n";
  }
  return set_env + "ServerRoot " + d + "/etc\n" + "ServerBin " + d + "/lib\n" + "RequestRoot " + d +
         "/spool\n" + "TempDir " + d + "/spool/tmp\n" + "CacheDir " + d + "/cache\n" + "StateDir " +
         d + "/run\n" + "Printcap " + d + "/printcap\n" + "AccessLog " + d + "/log/access_log\n" +
         "ErrorLog " + d + "/log/error_log\n" + "PageLog " + d + "/log/page_log\n" +
         "User lp\n"
         "Group lp\n"
         "SystemGroup root\n"
         "SyncOnClose No\n";
}

// The socket is the only address listened on, and the policy lets clients do everything without a
// password, so lpadmin never stops to ask for one. With abort-job a failing job ends instead of
// stopping its queue, which lets wait_until_idle finish. DirtyCleanInterval 0 has changed state
// written out without the usual delay.
std::string daemon_conf(const std::string& socket) {
  return "Listen " + socket + "\n" +
         "LogLevel info\n"
         "Browsing No\n"
         "WebInterface No\n"
         "DefaultAuthType None\n"
         "ErrorPolicy abort-job\n"
         "DirtyCleanInterval 0\n"
         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
         "  </Limit>\n</Policy>\n";
}

// Links every filter of the system's and its ipp backend into the
// scheduler's own program directory.
bool link_system_programs(const std::string& d) {
  const std::string system = "/usr/lib/cups";
  DIR* filters = opendir((system + "/filter").c_str());
  if (!filters) return false;
  bool ok = true;
  while (const dirent* e = readdir(filters)) {
    if (e->d_name[0] == '.') continue;
    const std::string name = std::string("/filter/") + e->d_name;
    // After one failure no more links are made, but the loop runs on to its end so that closedir
    // is still reached.
    ok = ok && symlink((system + name).c_str(), (d + "/lib" + name).c_str()) == 0;
  }
  closedir(filters);
  // They run as user lp: the way there must be open to it.
  return ok && chmod(d.c_str(), 0755) == 0 &&
         symlink((system + "/backend/ipp").c_str(), (d + "/lib/backend/ipp").c_str()) == 0;
}

}  // namespace

// Checks run from the broadest need to the narrowest, and the first one missing is the answer.
// User lp is needed because files_conf has the scheduler run its filters as that user.
std::string private_scheduler::unavailable() {
  if (geteuid() != 0) return "a private scheduler must be started as root";
  for (const char* program : {cupsd, cups_exec, lpadmin, lpstat, lp}) {
    if (access(program, X_OK) != 0) return std::string(program) + " is not installed";
  }
  if (!getpwnam("lp")) return "there is no user lp for the scheduler";
  return "";
}

// Asks unavailable() first, so a machine without CUPS gives that reason rather than naming a
// single filter. The paths tested are those link_system_programs links from.
std::string private_scheduler::system_programs_unavailable(const std::vector<std::string>& filters,
                                                           const std::string& packages,
                                                           bool ipp_backend) {
  const std::string why = unavailable();
  if (!why.empty()) return why;
  for (const std::string& filter : filters) {
    if (access(("/usr/lib/cups/filter/" + filter).c_str(), X_OK) != 0)
      return "CUPS's filter " + filter + " is not installed (" + packages + ")";
  }
  if (ipp_backend && access("/usr/lib/cups/backend/ipp", X_OK) != 0)
    return "CUPS's ipp backend is not installed";
  return "";
}

std::string private_scheduler::drivers_unavailable() {
  const std::string why = unavailable();
  if (!why.empty()) return why;
  if (access(cups_driverd, X_OK) != 0) {
    return std::string(cups_driverd) + " is not installed (Debian package cups)";
  }
  return "";
}

// Each early return leaves pid_ at -1, so ok() is false and the destructor has nothing to stop.
private_scheduler::private_scheduler(const scheduler_setup& setup) {
  if (!unavailable().empty()) return;
  const std::string& d = dir_.path;
  // Linux allows a Unix socket path about 108 bytes, so the temporary directory's own path has to
  // be short.
  socket_ = d + "/run/cups.sock";
  // mkdir makes one level at a time, so a parent must stand before its children in this list. The
  // links and files below need these directories.
  for (const char* sub :
       {"etc", "etc/ppd", "etc/ssl", "lib", "lib/daemon", "lib/backend", "lib/filter", "spool",
        "spool/tmp", "cache", "run", "log", "home", "client"}) {
    mkdir((d + "/" + sub).c_str(), 0755);
  }
  if (symlink(cups_exec, (d + "/lib/daemon/cups-exec").c_str()) != 0) return;
  // The driver daemon lists and makes the PPDs of the data directory.
  if (access(cups_driverd, X_OK) == 0 &&
      symlink(cups_driverd, (d + "/lib/daemon/cups-driverd").c_str()) != 0) {
    return;
  }
  if (setup.system_programs && !link_system_programs(d)) return;
  for (const char* scheme : {"qvcopy", "parallel"}) {
    const std::string backend = d + "/lib/backend/" + scheme;
    write_file(backend, copy_backend);
    chmod(backend.c_str(), 0700);
  }
  write_file(d + "/etc/cups-files.conf", files_conf(d, setup));
  write_file(d + "/etc/cupsd.conf", daemon_conf(socket_));

  const std::string conf = d + "/etc/cupsd.conf", files = d + "/etc/cups-files.conf";
  // argv points into program, conf and files, so they must live until posix_spawn has returned.
  std::string program = cupsd;
  // -f keeps cupsd in the foreground. Otherwise it would fork into the background, and the pid
  // kept here would not be the daemon's to wait for or signal.
  char f[] = "-f", c[] = "-c", s[] = "-s";
  char* argv[] = {
      program.data(), f, c, const_cast<char*>(conf.c_str()), s, const_cast<char*>(files.c_str()),
      nullptr};
  // This is the daemon's whole environment: variables of the test process don't reach it, and
  // those meant for filters go through SetEnv in files_conf.
  char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* envp[] = {path, nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (d + "/log/cupsd.out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1, so that errors land in cupsd.out too, where log()
  // finds what was said before the error log was opened.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid;
  const int rc = posix_spawn(&pid, cupsd, &fa, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return;
  pid_ = pid;
  for (int waited = 0; waited <= patience_ms; waited += 10) {
    // Checked before asking lpstat, so a daemon that has exited ends the wait at once. This call
    // also reaps it, and pid_ is cleared so that the destructor can't signal a number the system
    // may have given to another process.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;  // it gave up; the log says why
      return;
    }
    if (client(lpstat, {"-r"}).out == "scheduler is running\n") return;
    usleep(10000);
  }
  // Still running but never answered: it is killed and reaped here, so ok() doesn't report a
  // scheduler that can't be used.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// SIGTERM lets the scheduler shut down in order, and SIGKILL follows only after patience_ms. dir_
// is destroyed after this body, so the process is gone before its directory is.
private_scheduler::~private_scheduler() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int waited = 0; waited <= patience_ms; waited += 10) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// CUPS_SERVERROOT and HOME point to directories the constructor leaves empty, so neither a system
// client.conf nor a user's saved lpoptions can redirect a client or change its defaults.
std::vector<std::string> private_scheduler::client_env() const {
  return {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "CUPS_SERVER=" + socket_,
          "CUPS_SERVERROOT=" + dir_.path + "/client", "HOME=" + dir_.path + "/home"};
}

run_result private_scheduler::run_client(const std::string& program, std::vector<std::string> args,
                                         const std::string& input) const {
  run_options o;
  o.program = program;
  o.args = std::move(args);
  o.env = client_env();
  o.input = input;
  return run_program(o);
}

std::string private_scheduler::queue_ppd(const std::string& queue, const std::string& dir) const {
  http_t* http =
      httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (!http) return "";
  const std::string file = dir + "/" + queue + ".ppd";
  // O_TRUNC matters because made_queue_ppd fetches into the same file again and again: a shorter
  // answer must not keep the tail of an earlier one.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const http_status_t got = cupsGetFd(http, ("/printers/" + queue + ".ppd").c_str(), fd);
  close(fd);
  httpClose(http);
  return got == HTTP_STATUS_OK ? read_file(file) : "";
}

std::string private_scheduler::made_queue_ppd(const std::string& queue,
                                              const std::string& dir) const {
  std::string ppd;
  // A PPD starts with "*PPD-Adobe", so an empty or other answer counts as not ready yet. The first
  // try goes out at once, later ones 100 ms apart.
  for (int i = 0; i < 100 && ppd.find("*PPD-Adobe") == std::string::npos; ++i) {
    if (i > 0) usleep(100000);
    ppd = queue_ppd(queue, dir);
  }
  if (ppd.find("*PPD-Adobe") == std::string::npos) return "";
  // The scheduler writes the PPD first and then, on its own thread, sets
  // the queue up from it, while it goes on taking jobs: one that comes
  // meanwhile may be refused ("Unsupported document-format"). It logs
  // when the queue is ready.
  const std::string ready = "Printer \"" + queue + "\" is now available.";
  // When the line doesn't appear within these 100 tries, the PPD is returned all the same.
  for (int i = 0; i < 100 && log().find(ready) == std::string::npos; ++i) usleep(100000);
  return ppd;
}

std::string private_scheduler::add_driverless_queue(const std::string& name,
                                                    const std::string& printer_uri,
                                                    const std::string& dir, std::string* why) {
  // -E has to come after -p: there it enables the queue and lets it accept jobs, while before it
  // lpadmin takes it as a request for encryption.
  const run_result made =
      client(lpadmin, {"-p", name, "-E", "-v", printer_uri, "-m", "everywhere"});
  if (made.exit_code != 0) {
    *why = "lpadmin -m everywhere failed: " + made.out + made.err;
    return "";
  }
  const std::string ppd = made_queue_ppd(name, dir);
  if (ppd.empty()) *why = "the scheduler made no PPD for the queue " + name;
  return ppd;
}

bool private_scheduler::add_filter(const std::string& name, const std::string& program) {
  const std::string filter = dir_.path + "/lib/filter/" + name;
  write_file(filter, read_file(program));
  // User lp runs it: the way there must be open to it.
  return chmod(filter.c_str(), 0755) == 0 && chmod(dir_.path.c_str(), 0755) == 0;
}

bool private_scheduler::add_queue_with_ppd(const std::string& name, const std::string& device_uri,
                                           const std::string& ppd) {
  return client(lpadmin, {"-p", name, "-E", "-v", device_uri, "-P", ppd}).exit_code == 0;
}

bool private_scheduler::add_queue(const std::string& name, const std::string& device_uri,
                                  bool make_default) {
  // With neither -m nor -P the queue has no PPD, so a job's file goes to the backend without being
  // converted for a printer.
  if (client(lpadmin, {"-p", name, "-E", "-v", device_uri}).exit_code != 0) return false;
  // The default can be set only once the queue exists. If this step fails the result is false,
  // though the queue has been added.
  return !make_default || client(lpadmin, {"-d", name}).exit_code == 0;
}

int private_scheduler::job_state(const std::string& id) const {
  // Queue names may hold dashes themselves, so the number follows the last one: "a-b-12" gives 12.
  const size_t dash = id.rfind('-');
  if (dash == std::string::npos) return -1;
  const int number = std::atoi(id.c_str() + dash + 1);
  http_t* http = httpConnect2(socket_.c_str(), 631, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1,
                              patience_ms, nullptr);
  if (!http) return -1;
  cups_job_t* jobs = nullptr;
  // Asks for all users' jobs on all queues, finished ones included, since a job is usually looked
  // up after it has ended. On failure the count isn't positive, the loop is skipped and state
  // stays -1.
  const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  int state = -1;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id == number) state = jobs[i].state;
  }
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return state;
}

bool private_scheduler::wait_until_idle() {
  for (int waited = 0; waited <= patience_ms; waited += 20) {
    const run_result jobs = client(lpstat, {"-o"});
    // The exit code counts as well: an lpstat that failed may also print nothing, and that must
    // not pass for an empty queue.
    if (jobs.exit_code == 0 && jobs.out.empty()) return true;
    usleep(20000);
  }
  return false;
}

std::string private_scheduler::log() const {
  return read_file(dir_.path + "/log/cupsd.out") + read_file(dir_.path + "/log/error_log");
}

std::string request_id(const std::string& lp_output) {
  const std::string mark = "request id is ";
  const size_t at = lp_output.find(mark);
  if (at == std::string::npos) return "";
  const size_t start = at + mark.size();
  // "request id is x-3 (1 file(s))" gives "x-3". With no space after the id, the length becomes
  // huge and substr stops at the end of the output.
  return lp_output.substr(start, lp_output.find(' ', start) - start);
}

}  // namespace qvtest
