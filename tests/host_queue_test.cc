// SPDX-License-Identifier: Apache-2.0
// The spool hand-off end to end: the built program in spool mode against no
// scheduler, one that never answers, one that answers a byte at a time, and
// a private scheduler of the test's own with and without a default
// destination.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_internal.h"
#include "run/outcome.h"
#include "support/host_env.h"
#include "support/host_scheduler.h"
#include "support/run_binary.h"

namespace {

// How a spool run's console output ends when no usable queue answers. The tests expect exit code 0
// beside it: an absent scheduler is a normal outcome, not a failure.
const std::string only_spooled =
    "It does not appear that background PRINT is installed.\r\n"
    "The file(s) have been spooled, as directed.\r\n";

// The size test must come first: with a shorter text the unsigned subtraction would wrap and
// compare would throw out_of_range. Only the tail is matched because the run prints other text
// before it.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A listening Unix socket, or -1.
int listen_at(const std::string& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (listener < 0 || path.size() >= sizeof addr.sun_path) return -1;
  // copy writes no terminating null. The zeroed addr supplies it, and the >= bound above
  // guarantees that at least one zero byte is left after the path.
  path.copy(addr.sun_path, path.size());
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 16) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

// A server on a Unix socket that takes every connection and request and
// answers each with one byte every half second, a reply that never ends.
class trickling_server {
 public:
  // The thread starts only when the socket listens, and from the constructor body, so listener_
  // and stop_ are already initialised when serve() reads them. On failure no thread runs and ok()
  // reports false.
  explicit trickling_server(const std::string& path) : listener_(listen_at(path)) {
    if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the flag ends the loop, the join waits for serve() to close its clients,
  // and only then is the listener closed, since the thread polls it until it returns.
  ~trickling_server() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  bool ok() const { return listener_ >= 0; }

 private:
  // One thread serves every client through poll. Requests are read and thrown away; the answer
  // depends only on the clock.
  void serve() {
    // The 56 bytes here would take 28 seconds at two bytes a second, so a client cannot even
    // finish reading the headers within the test's 10 second guard.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nX-Slow: ";
    struct client {
      int fd;
      size_t sent;
    };
    std::vector<client> clients;
    auto tick = std::chrono::steady_clock::now();
    while (!stop_) {
      // Rebuilt on each pass with the listener at index 0, so client i - 1 sits at index i.
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const client& c : clients) fds.push_back({c.fd, POLLIN, 0});
      // The 50 ms limit keeps the loop turning without traffic, so that it notices stop_ soon and
      // does not miss the half-second tick.
      poll(fds.data(), fds.size(), 50);
      if (fds[0].revents & POLLIN) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A client accepted now goes to the end of the list and has no entry in fds until the next
        // pass, so the index pairing below still holds.
        if (fd >= 0) clients.push_back({fd, 0});
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        char buf[4096];
        // A read of 0 means that the client hung up and a negative one that it failed; both drop
        // the client. The bitwise test binds tighter than &&, so read is called only on a
        // descriptor that poll reported and cannot block the loop.
        if (fds[i].revents & (POLLIN | POLLHUP) && read(fds[i].fd, buf, sizeof buf) <= 0) {
          ::close(fds[i].fd);
          // Only marked here: erasing inside the loop would shift the later clients away from
          // their entries in fds.
          clients[i - 1].fd = -1;
        }
      }
      std::erase_if(clients, [](const client& c) { return c.fd < 0; });
      // One tick is shared by all clients, so a pass that comes early sends nothing, however often
      // requests wake the poll.
      if (std::chrono::steady_clock::now() - tick < std::chrono::milliseconds(500)) continue;
      tick = std::chrono::steady_clock::now();
      for (client& c : clients) {
        // Once the fixed text is used up, the X-Slow header value goes on as an endless run of
        // "a", so the header never ends.
        const char byte = c.sent < reply.size() ? reply[c.sent] : 'a';
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process. The count moves only when the byte was taken.
        if (send(c.fd, &byte, 1, MSG_NOSIGNAL) == 1) ++c.sent;
      }
    }
    for (const client& c : clients) ::close(c.fd);
  }

  int listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Gives each test its own directory with a notes.txt to print and an out directory to spool into.
// The tests compare the run's console text, its exit code and the spool file left in out.
class HostQueue : public ::testing::Test {
 protected:
  qvtest::temp_dir dir;

  void SetUp() override {
    qvtest::write_file(dir.file("notes.txt"), "first line\n\tsecond\x0c third\r\n");
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
  }
  // A spool run of notes.txt with the given spooler settings.
  qvtest::run_result run_spool(std::vector<std::string> env,
                               const std::string& queue_program = "/usr/bin/lp") {
    // A fixed instant and time zone make the spool file's name the same on every run: 12221621 is
    // the month, day, hour and minute of that instant in UTC.
    for (const char* e : {"TZ=UTC", "SOURCE_DATE_EPOCH=1797956465"}) env.push_back(e);
    env.push_back("QV_SPOOL=" + dir.path + "/out/");
    env.push_back("QV_DPRINT=" + queue_program);
    qvtest::run_options o;
    o.args = {"notes.txt"};
    o.env = env;
    o.cwd = dir.path;
    return qvtest::run_program(o);
  }
  std::string spooled() const { return qvtest::read_file(dir.file("out/12221621.SPL")); }
  // Settings that reach no scheduler and none of the machine's defaults.
  std::vector<std::string> no_spooler_env(const std::string& server) const {
    // CUPS_SERVER points the client at the given socket. The other two move its configuration
    // lookups into the test's directory, where the machine's own server or default destination
    // cannot be found.
    return {"CUPS_SERVER=" + server, "CUPS_SERVERROOT=" + dir.path, "HOME=" + dir.path};
  }
};

TEST_F(HostQueue, WithoutASchedulerTheFileIsOnlySpooled) {
  // Nothing creates none.sock, so the connection fails at once instead of waiting.
  const qvtest::run_result r = run_spool(no_spooler_env(dir.file("none.sock")));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, only_spooled)) << r.out;
  EXPECT_NE(spooled().find("first line"), std::string::npos);
}

// The probe has one deadline for the whole question, however the server
// keeps it going.
TEST_F(HostQueue, AServerThatAnswersAByteAtATimeDoesNotHoldTheRun) {
  const std::string path = dir.file("slow.sock");
  trickling_server server(path);
  ASSERT_TRUE(server.ok());
  // The options are built by hand because run_spool sets no hang guard, and this test needs its
  // own limit.
  qvtest::run_options o;
  o.args = {"notes.txt"};
  o.env = no_spooler_env(path);
  for (const char* e : {"TZ=UTC", "SOURCE_DATE_EPOCH=1797956465", "QV_DPRINT=/usr/bin/lp"}) {
    o.env.push_back(e);
  }
  o.env.push_back("QV_SPOOL=" + dir.path + "/out/");
  o.cwd = dir.path;
  // By then the server has sent about 20 bytes. A timeout that started again with each byte would
  // never expire, so only a deadline over the whole exchange ends the run in time.
  o.hang_guard_ms = 10000;
  const qvtest::run_result r = qvtest::run_program(o);
  ASSERT_FALSE(r.hung) << "the run was still waiting for the server after 10 s";
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, only_spooled)) << r.out;
}

// ldd lists what the binary is linked against, so a library loaded by name at run time does not
// show up here.
TEST(HostQueueProgram, LinksNoPrintSpoolerLibrary) {
  if (access("/usr/bin/ldd", X_OK) != 0) GTEST_SKIP() << "/usr/bin/ldd is not installed";
  qvtest::run_options o;
  o.program = "/usr/bin/ldd";
  o.args = {QV_BINARY};
  o.env = {"PATH=/usr/bin:/bin"};
  const qvtest::run_result r = qvtest::run_program(o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Shows that ldd really listed the dependencies; without it an empty output would pass the
  // libcups check below.
  EXPECT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libcups"), std::string::npos) << r.out;
}

TEST_F(HostQueue, ASchedulerThatNeverAnswersDoesNotHoldTheRun) {
  const std::string path = dir.file("silent.sock");
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes connections into the backlog without an accept, so the client connects
  // successfully and then waits for a reply that does not come.
  ASSERT_EQ(listen(listener, 16), 0);  // connections complete, none is ever served
  const qvtest::run_result r = run_spool(no_spooler_env(path));
  ::close(listener);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, only_spooled)) << r.out;
}

// Adds a private scheduler to the directory and spool run of the base. As a member of the derived
// class, cups is destroyed before dir, where the queues' output files lie.
class HostQueueScheduler : public HostQueue {
 protected:
  std::unique_ptr<qvtest::private_scheduler> cups;

  void SetUp() override {
    HostQueue::SetUp();
    const std::string why = qvtest::private_scheduler::unavailable();
    // A skip during SetUp also keeps the test body from running, so the tests may use cups without
    // a null check.
    if (!why.empty()) GTEST_SKIP() << why;
    cups = std::make_unique<qvtest::private_scheduler>();
    ASSERT_TRUE(cups->ok()) << cups->log();
  }
};

TEST_F(HostQueueScheduler, TheDefaultDestinationPrintsTheSpoolFileUnchanged) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  const qvtest::run_result r = run_spool(cups->client_env());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, "\r\n Activating [/usr/bin/lp] = 0 / 0\r\n")) << r.out << r.err;
  // The run returns once the job is handed over, while the scheduler prints it later; reading the
  // printed file before the queue is idle could find it missing or partial.
  ASSERT_TRUE(cups->wait_until_idle()) << cups->log();
  const std::string spool = spooled();
  EXPECT_NE(spool.find("first line"), std::string::npos);
  EXPECT_EQ(qvtest::read_file(dir.file("printed")), spool) << cups->log();
}

TEST_F(HostQueueScheduler, QueuesWithoutADefaultLeaveTheFileSpooled) {
  // The last argument leaves the queue without default status. The scheduler answers, yet the
  // outcome is the same as with no scheduler at all.
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), false)) << cups->log();
  const qvtest::run_result r = run_spool(cups->client_env());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, only_spooled)) << r.out;
  EXPECT_NE(spooled().find("first line"), std::string::npos);
}

TEST_F(HostQueueScheduler, AQueueProgramThatDoesNotExistFailsToStart) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  // The default queue exists, so the run does get as far as starting the program, and the missing
  // path is the only cause of failure.
  const std::string missing = dir.path + "/NOLP";
  const qvtest::run_result r = run_spool(cups->client_env(), missing);
  EXPECT_EQ(r.exit_code, qv::exit_queue_failed);
  // The first number tells whether the program could be started, -1 here; the second is its status
  // and stays 0 because nothing ran.
  EXPECT_TRUE(ends_with(r.out, "\r\n Activating [" + missing + "] = -1 / 0\r\n")) << r.out;
  EXPECT_EQ(r.err, "quivan: the queue program " + missing +
                       " could not be started; the spool file stays: " + dir.path +
                       "/out/12221621.SPL\n");
  EXPECT_NE(spooled().find("first line"), std::string::npos);
}

TEST_F(HostQueueScheduler, AQueueProgramThatFailsOrIsKilledEndsWithCode3) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  // The shell sends SIGTERM to itself, so it ends by a signal and has no exit code.
  qvtest::write_file(dir.file("killed"), "#!/bin/sh\nkill -TERM $$\n");
  ASSERT_EQ(chmod(dir.file("killed").c_str(), 0755), 0);
  struct row {
    const char* name;
    std::string program;
    // In both rows the program did start, so the line reads "0 / 1" for /bin/false and "0 / 512"
    // for the killed script.
    std::string status;  // the status word the Activating line shows
    std::string how;
  } rows[] = {
      {"exit code 1", "/bin/false", "1", "ended with exit code 1"},
      {"ended by SIGTERM", dir.file("killed"), "512", "ended abnormally (status 512)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // If it stayed, the next run would find the name taken and spool under another one, and the
    // path expected in the error text would not match.
    unlink(dir.file("out/12221621.SPL").c_str());  // the one the row before left
    const qvtest::run_result got = run_spool(cups->client_env(), r.program);
    EXPECT_EQ(got.exit_code, qv::exit_queue_failed);
    EXPECT_TRUE(
        ends_with(got.out, "\r\n Activating [" + r.program + "] = 0 / " + r.status + "\r\n"))
        << got.out;
    EXPECT_EQ(got.err, "quivan: the queue program " + r.program + " " + r.how +
                           "; the spool file stays: " + dir.path + "/out/12221621.SPL\n");
  }
}

// The queue program gets the spool file's path as it was created: the
// directory as it is spelt on the disk, "/" for "\\", and the name actually
// used when the first was taken.
TEST_F(HostQueueScheduler, TheQueueProgramGetsThePathAsCreated) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  const std::string recorder = dir.file("record");
  // The -s test succeeds only if the path opens up a non-empty file from where the queue program
  // runs. A wrong path is recorded with "no file" in front, which fails the comparison.
  qvtest::write_file(
      recorder,
      "#!/bin/sh\n"
      "if [ -s \"$1\" ]; then echo \"$1\"; else echo \"no file $1\"; fi > recorded\n");
  ASSERT_EQ(chmod(recorder.c_str(), 0755), 0);
  const struct {
    const char* spool;
    bool plant;  // an earlier run's file is there already
    // Relative, because QV_SPOOL is relative here, and ending in the newline that echo adds.
    const char* handed;
  } rows[] = {
      {"out\\", false, "out/12221621.SPL\n"},
      {"OUT/", false, "out/12221621.SPL\n"},
      {"Out\\", true, "out/12221621.SP1\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.spool);
    // A spool file left by the row before would push this run to the .SP1 name, and a stale record
    // could pass for this row's, as the first two rows expect the same text.
    for (const char* old : {"out/12221621.SPL", "out/12221621.SP1", "recorded"}) {
      unlink(dir.file(old).c_str());
    }
    if (row.plant) qvtest::write_file(dir.file("out/12221621.SPL"), "earlier");
    qvtest::run_options o;
    o.args = {"notes.txt"};
    o.env = cups->client_env();
    for (const char* e : {"TZ=UTC", "SOURCE_DATE_EPOCH=1797956465"}) o.env.push_back(e);
    o.env.push_back(std::string("QV_SPOOL=") + row.spool);
    o.env.push_back("QV_DPRINT=" + recorder);
    o.cwd = dir.path;
    o.hang_guard_ms = 30000;
    const qvtest::run_result r = qvtest::run_program(o);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(ends_with(r.out, "\r\n Activating [" + recorder + "] = 0 / 0\r\n")) << r.out;
    EXPECT_EQ(qvtest::read_file(dir.file("recorded")), row.handed);
  }
}

// Without its client library the spooler cannot be asked, which counts as
// no resident PRINT, as no spooler does.
TEST_F(HostQueueScheduler, WithoutTheClientLibraryThereIsNoQueue) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  std::vector<std::unique_ptr<qvtest::scoped_env>> env;
  for (const std::string& e : cups->client_env()) {
    // Split at the first "=", since a value may hold more of them.
    const size_t eq = e.find('=');
    env.push_back(std::make_unique<qvtest::scoped_env>(e.substr(0, eq).c_str(), e.substr(eq + 1)));
  }
  // The CUPS client lets these variables override the default destination, so a value from the
  // machine could name a queue that this scheduler does not have.
  for (const char* name : {"LPDEST", "PRINTER"}) {
    env.push_back(std::make_unique<qvtest::scoped_env>(name, std::nullopt));
  }
  const struct {
    const char* library;
    // The true row proves that the scheduler and its default are reachable from this process, so
    // false in the other row can only come from the library's name.
    bool ready;
  } rows[] = {{qv::host::spooler_library, true}, {"libquivan-absent.so.0", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.library);
    qv::host::spooler_view view;
    qv::host::probe_spooler(row.library, qv::host::probe_deadline_ms, &view);
    // Set even when the library cannot be loaded: the question counts as asked, and the answer is
    // no.
    EXPECT_TRUE(view.probed);
    EXPECT_EQ(view.ready, row.ready);
  }
}

// The host asks the spooler once per process; this is the one test that has
// this process's host ask, so that the view shows what the scheduler tells:
// the device of the destination LPDEST names, over the scheduler's default.
TEST_F(HostQueueScheduler, TheTailNamesTheDeviceOfTheDestinationInUse) {
  if (qv::host::the_context().spooler.probed) GTEST_SKIP() << "this process asked already";
  // The two queues differ in both device and default status, so a tail with LPT1 can only come
  // from wired, which LPDEST selects below, and not from the default, other.
  ASSERT_TRUE(cups->add_queue("wired", "parallel:" + dir.file("wired"), false)) << cups->log();
  ASSERT_TRUE(cups->add_queue("other", "qvcopy:" + dir.file("other"), true)) << cups->log();
  std::vector<std::unique_ptr<qvtest::scoped_env>> env;
  for (const std::string& e : cups->client_env()) {
    const size_t eq = e.find('=');
    env.push_back(std::make_unique<qvtest::scoped_env>(e.substr(0, eq).c_str(), e.substr(eq + 1)));
  }
  env.push_back(std::make_unique<qvtest::scoped_env>("LPDEST", "wired"));
  env.push_back(std::make_unique<qvtest::scoped_env>("PRINTER", std::nullopt));
  const qv::services& svc = qvtest::host();
  const uint16_t segment = svc.vector_segment(svc.ctx, 0x28);
  ASSERT_EQ(svc.vector_segment(svc.ctx, 0x2F), segment);
  uint8_t area[30] = {};
  // Segments count 16 byte units, so 0x10 less is 256 bytes lower, the size of a DOS program
  // segment prefix, which keeps the command tail at offset 0x80.
  svc.far_read(svc.ctx, segment - 0x10, 0x0080, area, sizeof area);
  // A command tail is a length byte, the text and a carriage return: " /D:LPT1" has 8 characters,
  // so 1 + 8 + 1 gives the 10 bytes compared.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(area), 10), "\x08 /D:LPT1\r");
}

}  // namespace
