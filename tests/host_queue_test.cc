// The spool hand-off end to end: the built program in spool mode against no
// scheduler, one that never answers, and a private scheduler of the test's
// own with and without a default destination.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/outcome.h"
#include "platform/host_internal.h"
#include "support/host_env.h"
#include "support/host_scheduler.h"
#include "support/run_binary.h"

namespace {

const std::string only_spooled =
    "It does not appear that background PRINT is installed.\r\n"
    "The file(s) have been spooled, as directed.\r\n";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class host_queue : public ::testing::Test {
 protected:
  qvtest::temp_dir dir;

  void SetUp() override {
    qvtest::write_file(dir.file("notes.txt"), "first line\n\tsecond\x0c third\r\n");
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
  }
  // A spool run of notes.txt with the given spooler settings.
  qvtest::run_result run_spool(std::vector<std::string> env,
                               const std::string& queue_program = "/usr/bin/lp") {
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
    return {"CUPS_SERVER=" + server, "CUPS_SERVERROOT=" + dir.path, "HOME=" + dir.path};
  }
};

TEST_F(host_queue, without_a_scheduler_the_file_is_only_spooled) {
  const qvtest::run_result r = run_spool(no_spooler_env(dir.file("none.sock")));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, only_spooled)) << r.out;
  EXPECT_NE(spooled().find("first line"), std::string::npos);
}

TEST_F(host_queue, a_scheduler_that_never_answers_does_not_hold_the_run) {
  const std::string path = dir.file("silent.sock");
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 16), 0);  // connections complete, none is ever served
  const qvtest::run_result r = run_spool(no_spooler_env(path));
  ::close(listener);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, only_spooled)) << r.out;
}

class host_queue_scheduler : public host_queue {
 protected:
  std::unique_ptr<qvtest::private_scheduler> cups;

  void SetUp() override {
    host_queue::SetUp();
    const std::string why = qvtest::private_scheduler::unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    cups = std::make_unique<qvtest::private_scheduler>();
    ASSERT_TRUE(cups->ok()) << cups->log();
  }
};

TEST_F(host_queue_scheduler, the_default_destination_prints_the_spool_file_unchanged) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  const qvtest::run_result r = run_spool(cups->client_env());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, "\r\n Activating [/usr/bin/lp] = 0 / 0\r\n")) << r.out << r.err;
  ASSERT_TRUE(cups->wait_until_idle()) << cups->log();
  const std::string spool = spooled();
  EXPECT_NE(spool.find("first line"), std::string::npos);
  EXPECT_EQ(qvtest::read_file(dir.file("printed")), spool) << cups->log();
}

TEST_F(host_queue_scheduler, queues_without_a_default_leave_the_file_spooled) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), false)) << cups->log();
  const qvtest::run_result r = run_spool(cups->client_env());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(ends_with(r.out, only_spooled)) << r.out;
  EXPECT_NE(spooled().find("first line"), std::string::npos);
}

TEST_F(host_queue_scheduler, a_queue_program_that_does_not_exist_fails_to_start) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  const std::string missing = dir.path + "/NOLP";
  const qvtest::run_result r = run_spool(cups->client_env(), missing);
  EXPECT_EQ(r.exit_code, qv::exit_queue_failed);
  EXPECT_TRUE(ends_with(r.out, "\r\n Activating [" + missing + "] = -1 / 0\r\n")) << r.out;
  EXPECT_EQ(r.err, "quivan: the queue program " + missing +
                       " could not be started; the spool file stays: " + dir.path +
                       "/out/12221621.SPL\n");
  EXPECT_NE(spooled().find("first line"), std::string::npos);
}

TEST_F(host_queue_scheduler, a_queue_program_that_fails_or_is_killed_ends_with_code_3) {
  ASSERT_TRUE(cups->add_queue("qvtest", "qvcopy:" + dir.file("printed"), true)) << cups->log();
  qvtest::write_file(dir.file("killed"), "#!/bin/sh\nkill -TERM $$\n");
  ASSERT_EQ(chmod(dir.file("killed").c_str(), 0755), 0);
  struct row {
    const char* name;
    std::string program;
    std::string status;  // the status word the Activating line shows
    std::string how;
  } rows[] = {
      {"exit code 1", "/bin/false", "1", "ended with exit code 1"},
      {"ended by SIGTERM", dir.file("killed"), "512", "ended abnormally (status 512)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const qvtest::run_result got = run_spool(cups->client_env(), r.program);
    EXPECT_EQ(got.exit_code, qv::exit_queue_failed);
    EXPECT_TRUE(
        ends_with(got.out, "\r\n Activating [" + r.program + "] = 0 / " + r.status + "\r\n"))
        << got.out;
    EXPECT_EQ(got.err, "quivan: the queue program " + r.program + " " + r.how +
                           "; the spool file stays: " + dir.path + "/out/12221621.SPL\n");
  }
}

// The host asks the spooler once per process; this is the one test that has
// this process's host ask, so that the view shows what the scheduler tells:
// the device of the destination LPDEST names, over the scheduler's default.
TEST_F(host_queue_scheduler, the_tail_names_the_device_of_the_destination_in_use) {
  if (qv::host::the_context().spooler.probed) GTEST_SKIP() << "this process asked already";
  ASSERT_TRUE(cups->add_queue("wired", "parallel:" + dir.file("wired"), false)) << cups->log();
  ASSERT_TRUE(cups->add_queue("other", "qvcopy:" + dir.file("other"), true)) << cups->log();
  std::vector<std::unique_ptr<qvtest::scoped_env>> env;
  for (const std::string& e : cups->client_env()) {
    const size_t eq = e.find('=');
    env.push_back(std::make_unique<qvtest::scoped_env>(e.substr(0, eq).c_str(), e.substr(eq + 1)));
  }
  env.push_back(std::make_unique<qvtest::scoped_env>("LPDEST", "wired"));
  env.push_back(std::make_unique<qvtest::scoped_env>("PRINTER", std::nullopt));
  const qv::services& host = qvtest::host();
  const uint16_t segment = host.vector_segment(host.ctx, 0x28);
  ASSERT_EQ(host.vector_segment(host.ctx, 0x2F), segment);
  uint8_t area[30] = {};
  host.far_read(host.ctx, segment - 0x10, 0x0080, area, sizeof area);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(area), 10), "\x08 /D:LPT1\r");
}

}  // namespace
