// SPDX-License-Identifier: Apache-2.0
// The server's state across crashes, a full disk and values that would end
// a line: the restarted server has every printer it had saved, with its
// defaults, and nothing a client wrote becomes a directive.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "printer_app/options/job_options.h"
#include "printer_app/state/state_file.h"

namespace qvtest {
namespace {

using namespace std::chrono_literals;

const char* const state_name = "quivan-printer-app.state";
const char* const lines_default = "quivan-body-lines-default";

std::vector<std::string> printers_of(const app_server& server) {
  std::vector<std::string> names;
  std::istringstream in(server.app({"printers"}).out);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::string(e->d_name).rfind(state_name, 0) == 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text PAPPL reads from the state file in `dir`; fails the test when
// the file does not read back whole.
std::string saved_text(const std::string& dir) {
  std::string text;
  char why[512] = "";
  EXPECT_TRUE(
      qv::printer_app::state_file_text(read_file(dir + "/" + state_name), &text, why, sizeof why))
      << why;
  return text;
}

bool log_says(const app_server& server, const std::string& words) {
  return server.log().find(words) != std::string::npos;
}

void add_printer(const app_server& server, const std::string& dir, const std::string& printer) {
  const auto r =
      server.app({"add", "-d", printer, "-m", "quivan_epson", "-v", "file://" + dir + "/dev"});
  ASSERT_EQ(r.exit_code, 0) << r.err << server.log();
}

ipp_status_t set_lines(const app_server& server, const std::string& printer, int lines) {
  return set_default(server, printer,
                     {qv::printer_app::lines_attribute, std::to_string(lines), true});
}

// A request `op` to the system, its operation attributes given.
ipp_t* new_system_request(ipp_op_t op) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
               "ipp://localhost/ipp/system");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "tester");
  return request;
}

// Sends a request to the system over the local socket, as root does; the
// answer (the caller deletes it).
ipp_t* system_request(const app_server& server, ipp_t* request) {
  http_t* http = httpConnect2(server.socket_path().c_str(), 0, nullptr, AF_LOCAL,
                              HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (!http) return nullptr;
  ipp_t* response = cupsDoRequest(http, request, "/ipp/system");
  httpClose(http);
  return response;
}

// Adds an Epson printer on a directory device in `dir` by Create-Printer
// over the local socket, as the add sub-command does.
ipp_status_t create_printer(const app_server& server, const std::string& dir,
                            const std::string& printer) {
  ipp_t* request = new_system_request(IPP_OP_CREATE_PRINTER);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "printer-service-type", nullptr,
               "print");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "smi55357-driver", nullptr,
               "quivan_epson");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "smi55357-device-uri", nullptr,
               ("file://" + dir + "/dev").c_str());
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, printer.c_str());
  ippDelete(system_request(server, request));
  return cupsLastError();
}

// The lines of `text` that start with `start`.
int lines_starting(const std::string& text, const std::string& start) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) n += line.rfind(start, 0) == 0;
  return n;
}

// One attribute of a job as Get-Job-Attributes gives it, in IPP's text form.
std::string job_attribute_text(const app_server& server, const std::string& printer, int job_id,
                               const char* name) {
  http_t* http = qvtest::connect_to(server);
  if (!http) return "";
  ipp_t* request = qvtest::printer_request(IPP_OP_GET_JOB_ATTRIBUTES, server, printer, "tester");
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ipp_t* response = cupsDoRequest(http, request, qvtest::resource_of(printer).c_str());
  std::string text = qvtest::attribute_text_of(ippFindAttribute(response, name, IPP_TAG_ZERO));
  ippDelete(response);
  httpClose(http);
  return text;
}

bool names_the_state(const std::string& name) { return name.rfind(state_name, 0) == 0; }

// Kills `pid` (SIGKILL) `delay` after the first write to a file `saved`
// names in the directory `watch` (an inotify descriptor) reports, or after
// two seconds without one; sets `killed` first.
void kill_while_saving(int watch, pid_t pid, std::chrono::microseconds delay,
                       std::atomic<bool>* killed, bool (*saved)(const std::string&)) {
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  bool saving = false;
  while (!saving && std::chrono::steady_clock::now() < deadline) {
    pollfd p{watch, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    alignas(inotify_event) char events[4096];
    const ssize_t n = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (e->len && saved(e->name)) saving = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  std::this_thread::sleep_for(delay);
  killed->store(true);
  kill(pid, SIGKILL);
}

// Five rounds of 40 quick changes (a printer added, then its lines per
// page set again and again), each ended by kill -9 at a random moment of a
// save after a random change: every restart reads a whole state, with
// every printer and default the last restart had and, of the round's own,
// the first printers in order, each with a value it was sent. PAPPL 1.3
// came back with some printers of the last restart, or none.
TEST_F(PrinterApp, KillsAtRandomMomentsLoseNoSavedPrinter) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  mkdir(dir_.file("dev").c_str(), 0755);
  std::map<std::string, std::string> kept;  // printer -> lines default, as the last start had them
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int arm_at = std::uniform_int_distribution<int>(0, 39)(random);
    const std::chrono::microseconds delay(std::uniform_int_distribution<int>(0, 1500)(random));
    std::vector<std::string> added;
    std::map<std::string, std::set<std::string>> sent;
    std::atomic<bool> killed{false};
    std::thread killer;
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    for (int change = 0; change < 40 && !killed; ++change) {
      if (change == arm_at) {
        ASSERT_GE(inotify_add_watch(watch, dir_.path.c_str(), IN_CREATE | IN_OPEN | IN_MODIFY), 0);
        killer =
            std::thread(kill_while_saving, watch, server_->pid(), delay, &killed, names_the_state);
      }
      if (change % 8 == 0) {
        // Over IPP: after the kill, a sub-command would start a server of
        // its own on the same state.
        const std::string printer = "r" + std::to_string(round) + "p" + std::to_string(change / 8);
        const ipp_status_t status = create_printer(*server_, dir_.path, printer);
        if (killed) break;
        ASSERT_EQ(status, IPP_STATUS_OK) << cupsLastErrorString() << server_->log();
        added.push_back(printer);
        sent[printer].insert("75");  // the built-in default
      } else {
        const int lines = 20 + change;
        sent[added.back()].insert(std::to_string(lines));
        const ipp_status_t status = set_lines(*server_, added.back(), lines);
        if (killed) break;
        ASSERT_EQ(status, IPP_STATUS_OK) << server_->log();
      }
    }
    if (killer.joinable()) killer.join();
    close(watch);
    server_->kill_now();

    start();
    EXPECT_FALSE(log_says(*server_, "does not read back whole")) << server_->log();
    const std::vector<std::string> now = printers_of(*server_);
    std::map<std::string, std::string> seen;
    for (const std::string& p : now) seen[p] = printer_attribute(*server_, p, lines_default);
    for (const auto& [printer, lines] : kept) {
      EXPECT_EQ(seen.count(printer) ? seen[printer] : "(lost)", lines) << printer;
    }
    bool gap = false;
    for (const std::string& p : added) {
      if (!seen.count(p)) {
        gap = true;
        continue;
      }
      EXPECT_FALSE(gap) << p << " is there, an earlier printer of its round is not";
      EXPECT_TRUE(sent[p].count(seen[p])) << p << " has " << seen[p];
    }
    EXPECT_EQ(now.size(), kept.size() + static_cast<size_t>(std::count_if(
                                            added.begin(), added.end(),
                                            [&](const std::string& p) { return seen.count(p); })));
    kept = seen;
  }
  // What the last kill cut off was removed at the start.
  ASSERT_TRUE(server_->stop()) << server_->log();
  EXPECT_EQ(names_in(dir_.path),
            (std::vector<std::string>{state_name, std::string(state_name) + ".previous"}));
}

// A job's attributes file, or the new one that the save writes for it.
bool names_a_job_file(const std::string& name) {
  return name.find(".ipp") != std::string::npos || name.rfind(".job-attributes", 0) == 0;
}

// Each save rewrites the attributes of every job that has not ended, in
// the spool: five kills at random moments of those writes leave every
// held job with its attributes. PAPPL 1.3 rewrote each file in place.
TEST_F(PrinterApp, KillsWhileJobsAreSavedLeaveTheirAttributesWhole) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  add("lx300", "quivan_epson");
  std::map<int, std::string> lines_of;  // job id -> its quivan-body-lines
  for (int i = 0; i < 20; ++i) {
    const std::string lines = std::to_string(20 + i);
    const job_outcome job =
        print_job(*server_, "lx300", "held\n", text_format, "held-" + lines,
                  {{"job-hold-until", "indefinite", false}, {"quivan-body-lines", lines, true}});
    ASSERT_EQ(job.status, IPP_STATUS_OK) << cupsLastErrorString() << server_->log();
    lines_of[job.id] = lines;
  }
  std::this_thread::sleep_for(1500ms);  // saved with every job
  ASSERT_EQ(lines_starting(saved_text(dir_.path), "Job "), 20);
  const std::string spool = dir_.file("quivan-printer-app.d");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::chrono::microseconds delay(std::uniform_int_distribution<int>(0, 400)(random));
    std::atomic<bool> killed{false};
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, spool.c_str(), IN_CREATE | IN_OPEN | IN_MODIFY), 0);
    std::thread killer(kill_while_saving, watch, server_->pid(), delay, &killed, names_a_job_file);
    for (int change = 0; change < 40 && !killed; ++change)
      set_lines(*server_, "lx300", 20 + change);
    killer.join();
    close(watch);
    server_->kill_now();

    start();
    for (const auto& [id, lines] : lines_of) {
      SCOPED_TRACE("job " + std::to_string(id));
      EXPECT_EQ(job_attribute_text(*server_, "lx300", id, "job-state"), "pending-held");
      EXPECT_EQ(job_attribute_text(*server_, "lx300", id, "quivan-body-lines"), lines);
    }
  }
  for (const auto& [id, lines] : lines_of) cancel_job(*server_, "lx300", id);
}

// A private mount namespace with a small file system at `dir`, which the
// test then fills; skipped where it cannot be had.
bool small_file_system_at(const std::string& dir, std::string* why) {
  if (geteuid() != 0) return *why = "mounting needs root", false;
  if (unshare(CLONE_NEWNS) != 0) return *why = std::string("unshare: ") + strerror(errno), false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return *why = std::string("private mounts: ") + strerror(errno), false;
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8m,mode=0755") != 0)
    return *why = std::string("tmpfs: ") + strerror(errno), false;
  return true;
}

// Writes a file until the file system has no room left.
void fill(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  const std::string block(4096, 'f');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fclose(f);
  std::FILE* g = std::fopen((path + "-tail").c_str(), "w");
  if (g) {
    while (std::fputc('f', g) != EOF && std::fflush(g) == 0) {
    }
    std::fclose(g);
  }
}

// A save on a full disk leaves the state saved before it: the restarted
// server (after a crash with the disk still full) has both printers with
// their defaults, and a held job with its attributes. PAPPL 1.3 emptied
// the state file (and the job's attributes file) and came back with none.
TEST(PrinterAppState, ASaveOnAFullDiskLeavesThePreviousStateWhole) {
  if (access(QV_PRINTER_APP, X_OK) != 0) GTEST_SKIP() << "the printer application is not built";
  temp_dir outer;
  const std::string dir = outer.file("small");
  mkdir(dir.c_str(), 0755);
  std::string why;
  if (!small_file_system_at(dir, &why)) GTEST_SKIP() << why;
  // Unmounted before `outer` is removed, whatever the test's end.
  struct unmount_at_end {
    std::string dir;
    ~unmount_at_end() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};
  job_outcome held;
  {
    app_server server(dir);
    ASSERT_TRUE(server.ok()) << server.log();
    mkdir((dir + "/dev").c_str(), 0755);
    add_printer(server, dir, "lx300");
    add_printer(server, dir, "lx400");
    ASSERT_EQ(set_lines(server, "lx300", 40), IPP_STATUS_OK);
    held = print_job(server, "lx400", "held\n", text_format, "kept-job",
                     {{"job-hold-until", "indefinite", false}, {"quivan-body-lines", "30", true}});
    ASSERT_EQ(held.status, IPP_STATUS_OK) << cupsLastErrorString() << server.log();
    std::this_thread::sleep_for(1500ms);  // saved
    ASSERT_NE(saved_text(dir).find("quivan-body-lines-default 40"), std::string::npos);

    fill(dir + "/filler");
    EXPECT_EQ(set_lines(server, "lx300", 50), IPP_STATUS_OK);
    EXPECT_EQ(set_lines(server, "lx400", 30), IPP_STATUS_OK);
    std::this_thread::sleep_for(1500ms);  // saved, or not
    server.kill_now();
  }
  unlink((dir + "/filler").c_str());
  unlink((dir + "/filler-tail").c_str());
  EXPECT_NE(saved_text(dir).find("quivan-body-lines-default 40"), std::string::npos);
  {
    app_server server(dir);
    ASSERT_TRUE(server.ok()) << server.log();
    EXPECT_EQ(printers_of(server), (std::vector<std::string>{"lx300", "lx400"}));
    EXPECT_EQ(printer_attribute(server, "lx300", lines_default), "40");
    EXPECT_EQ(printer_attribute(server, "lx400", lines_default), "75");
    EXPECT_FALSE(log_says(server, "does not read back whole")) << server.log();
    job_state_now(server, "lx400", &held);
    EXPECT_EQ(held.state, IPP_JSTATE_HELD);
    EXPECT_EQ(job_attribute_text(server, "lx400", held.id, "job-name"), "kept-job");
    EXPECT_EQ(job_attribute_text(server, "lx400", held.id, "quivan-body-lines"), "30");
    EXPECT_EQ(cancel_job(server, "lx400", held.id), IPP_STATUS_OK);
    EXPECT_TRUE(server.stop()) << server.log();
  }
}

// A state file that does not read back whole (left by an earlier version
// that wrote it in place) is kept aside, with a log line, and the server
// starts from the state saved before it; a whole file of that version is
// read as it is.
TEST_F(PrinterApp, AStateFileThatIsNotWholeIsKeptAsideAndThePreviousRead) {
  mkdir(dir_.file("dev").c_str(), 0755);
  add_printer(*server_, dir_.path, "lx300");
  std::this_thread::sleep_for(1500ms);
  add_printer(*server_, dir_.path, "lx400");
  ASSERT_TRUE(server_->stop());
  const std::string path = dir_.file(state_name);
  const std::string latest = saved_text(dir_.path);
  // The state before lx400 was added: its block taken out.
  const size_t start_of = latest.rfind("<Printer", latest.find("name=\"lx400\""));
  const size_t end_of = latest.find("</Printer>\n", start_of) + 11;
  ASSERT_NE(start_of, std::string::npos);
  const std::string before = latest.substr(0, start_of) + latest.substr(end_of);
  ASSERT_EQ(before.find("lx400"), std::string::npos);
  const struct {
    const char* name;
    std::string contents;
    std::vector<std::string> printers;
    bool kept_aside;
  } rows[] = {
      {"cut off in the second printer",
       latest.substr(0, latest.rfind("MaxActiveJobs")),
       {"lx300"},
       true},
      {"empty", "", {"lx300"}, true},
      {"a whole file without the marks", latest, {"lx300", "lx400"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(path, row.contents);
    chmod(path.c_str(), 0644);  // as PAPPL 1.3 made it
    write_file(qv::printer_app::previous_state_path(path), qv::printer_app::marked_state(before));
    write_file(dir_.file("server.log"), "");
    start();
    EXPECT_EQ(printers_of(*server_), row.printers) << server_->log();
    EXPECT_EQ(log_says(*server_, "does not read back whole"), row.kept_aside) << server_->log();
    std::vector<std::string> aside;
    for (const std::string& name : names_in(dir_.path)) {
      if (name.find(".damaged-") != std::string::npos) {
        aside.push_back(name);
        EXPECT_EQ(read_file(dir_.file(name)), row.contents);
        struct stat st;
        EXPECT_EQ(stat(dir_.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        unlink(dir_.file(name).c_str());
      }
    }
    EXPECT_EQ(aside.size(), row.kept_aside ? 1u : 0u);
    ASSERT_TRUE(server_->stop()) << server_->log();
  }
}

// A job's name that would end its line (any client may send one over
// TCP) is stored on its line: the restarted server has the one printer,
// no admin group, and each job, whether its name was taken or refused at
// the door. PAPPL's loader reads a line into 2048 bytes, the rest as the
// next line: a long name ends its line there.
TEST_F(PrinterApp, AJobNameThatWouldEndItsLineAddsNoDirective) {
  // A file, not a directory: the job's name names no file there.
  add_on("lx300", "quivan_epson", "file://" + dir_.file("lx300.prn"));
  const std::string injected =
      "</Printer>\nAdminGroup nogroup\n<Printer id=\"9\" name=\"evil\" did=\"\" "
      "uri=\"file:///tmp\" driver=\"quivan_epson\">\r\nDNSSDName evil";
  // "Job id=\"1\" name=\"" is 17 bytes: the loader's next line would start
  // with "</Printer> ", the one after with "AdminGroup nogroup".
  const std::string long_name =
      std::string(2030, 'a') + "</Printer> " + std::string(2047 - 11, 'b') + "AdminGroup nogroup ";
  const struct {
    const char* name;
    std::string job_name;
  } rows[] = {{"line ends", "x\n" + injected}, {"longer than the loader's line", long_name}};
  size_t taken = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    job_outcome job = print_job(*server_, "lx300", "text\n", text_format, row.job_name, {});
    if (job.status == IPP_STATUS_OK) {
      wait_for_job(*server_, "lx300", &job);
      ++taken;
    }
    ASSERT_TRUE(server_->stop()) << server_->log();
    EXPECT_FALSE(log_says(*server_, "State not saved")) << server_->log();
    const std::string text = saved_text(dir_.path);
    EXPECT_EQ(lines_starting(text, "<Printer"), 1) << text;
    EXPECT_EQ(lines_starting(text, "AdminGroup"), 0) << text;
    EXPECT_EQ(lines_starting(text, "Job "), static_cast<int>(taken)) << text;
    start();
    EXPECT_EQ(printers_of(*server_), std::vector<std::string>{"lx300"});
    EXPECT_EQ(job_states(*server_, "lx300").size(), taken);
    EXPECT_FALSE(log_says(*server_, "Unknown")) << server_->log();
  }
}

// PAPPL 1.3 saved a value's first '#' after a backslash that its loader
// keeps: "Room #4" came back "Room \\#4", a backslash more at each save.
// The system's location is put in the state file (a client may set it
// with Set-System-Attributes), and each run saves it again.
TEST_F(PrinterApp, AValueWithAHashComesBackAsItWas) {
  const char* const location = "Room #4, desk #2";
  add("lx300", "quivan_epson");
  ASSERT_TRUE(server_->stop()) << server_->log();
  std::string text = saved_text(dir_.path);
  text.insert(text.find("UUID "), std::string("Location ") + location + "\n");
  write_file(dir_.file(state_name), qv::printer_app::marked_state(text));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    start();
    ipp_t* get = new_system_request(IPP_OP_GET_SYSTEM_ATTRIBUTES);
    ippAddString(get, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "system-location");
    ipp_t* answer = system_request(*server_, get);
    EXPECT_STREQ(
        ippGetString(ippFindAttribute(answer, "system-location", IPP_TAG_TEXT), 0, nullptr),
        location);
    ippDelete(answer);
    ASSERT_EQ(set_lines(*server_, "lx300", 40 + run), IPP_STATUS_OK);  // saved again
    ASSERT_TRUE(server_->stop()) << server_->log();
    EXPECT_NE(saved_text(dir_.path).find(std::string("\nLocation ") + location + "\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace qvtest
