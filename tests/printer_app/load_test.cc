// SPDX-License-Identifier: Apache-2.0
// The printer application under load and with devices that fail: many
// clients on three printers at once, a printer that takes no bytes, a
// cancel while the device blocks, a device that fails, a document gone.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "socket_printers.h"

namespace {

using namespace std::chrono_literals;
using qvtest::job_outcome;
using qvtest::PrinterApp;
using qvtest::silent_printer;
using qvtest::text_format;
using steady = std::chrono::steady_clock;

// A text of `bytes` bytes, lines of 80.
std::string long_text(size_t bytes) {
  std::string line(79, 'x');
  line += '\n';
  std::string text;
  while (text.size() < bytes) text += line;
  return text;
}

// The job's state as the server reports it, polled until `until` is seen
// or `limit` passes; the time it took.
steady::duration wait_for_state(const qvtest::app_server& server, const std::string& printer,
                                job_outcome* job, ipp_jstate_t until, steady::duration limit) {
  const auto start = steady::now();
  while (steady::now() - start < limit) {
    job_outcome now = *job;
    qvtest::job_state_now(server, printer, &now);
    *job = now;
    if (job->state == until || job->state >= IPP_JSTATE_CANCELED) break;
    std::this_thread::sleep_for(20ms);
  }
  return steady::now() - start;
}

// Sixteen clients at once, twenty jobs each, spread over one printer of
// each family, every job with lines per page of its own: every job
// completes, every device file holds exactly what the page logic writes
// for its job with its lines, and the server is still up. The server
// saves its state (every pending job's attributes) while jobs read theirs.
TEST_F(PrinterApp, ManyClientsOnThreePrintersAllPrintAsAsked) {
  const auto& printers = qvtest::one_printer_per_family;
  for (const auto& p : printers) add(p.printer, p.driver);
  constexpr int clients = 16;
  constexpr int jobs_each = 20;
  struct sent {
    std::string name;
    std::string document;
    int printer;
    int lines;
    job_outcome job;
  };
  std::vector<std::vector<sent>> all(clients);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      for (int j = 0; j < jobs_each; ++j) {
        sent s;
        char name[32];
        std::snprintf(name, sizeof name, "c%02d-j%02d", c, j);
        s.name = name;
        s.printer = (c + j) % 3;
        s.document = "job " + s.name + "\tof client " + std::to_string(c) + "\n" +
                     std::string(static_cast<size_t>(j) * 40, 'a' + c % 26) + "\fpage two\n";
        s.lines = 20 + (c * jobs_each + j) % 50;
        s.job = qvtest::print_job(*server_, printers[s.printer].printer, s.document, text_format,
                                  s.name, {{"quivan-body-lines", std::to_string(s.lines), true}});
        all[c].push_back(s);
      }
      for (sent& s : all[c]) {
        if (s.job.status == IPP_STATUS_OK)
          qvtest::wait_for_job(*server_, printers[s.printer].printer, &s.job);
      }
    });
  }
  for (std::thread& t : threads) t.join();

  int completed = 0;
  for (const auto& client : all) {
    for (const sent& s : client) {
      SCOPED_TRACE(s.name);
      ASSERT_EQ(s.job.status, IPP_STATUS_OK);
      EXPECT_EQ(s.job.state, IPP_JSTATE_COMPLETED) << s.job.message;
      if (s.job.state != IPP_JSTATE_COMPLETED) continue;
      ++completed;
      qvtest::direct_settings d{printers[s.printer].family};
      d.lines = s.lines;
      EXPECT_EQ(output(printers[s.printer].printer, s.name),
                qvtest::direct_run(s.document, s.name, s.job, d));
    }
  }
  EXPECT_EQ(completed, clients * jobs_each) << server_->log().substr(0, 4000);
  EXPECT_EQ(server_->app({"printers"}).exit_code, 0);
}

// A client cannot fill the disk: on a spool of 4 MiB an 8 MiB document is
// refused with the reason and leaves nothing in the spool, and the next
// job prints.
TEST_F(PrinterApp, ADocumentTooLargeForTheSpoolIsRefused) {
  const std::string spool = dir_.file("quivan-printer-app.d");
  if (geteuid() != 0 || mount("quivan-spool", spool.c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  struct unmount_at_end {
    std::string path;
    ~unmount_at_end() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{spool};
  add("lx300", "quivan_epson");
  const char* const refusal =
      "The printer has no room for this document: its spool keeps 5% of its file system free.";

  job_outcome big =
      qvtest::print_job(*server_, "lx300", long_text(8 << 20), text_format, "big", {});
  EXPECT_EQ(big.status, IPP_STATUS_ERROR_REQUEST_ENTITY);
  EXPECT_STREQ(cupsLastErrorString(), refusal);
  struct statvfs fs;
  ASSERT_EQ(statvfs(spool.c_str(), &fs), 0);
  EXPECT_GT(fs.f_bavail * fs.f_frsize, 3u << 20) << "the refused document was kept";
  qvtest::job_state_now(*server_, "lx300", &big);
  EXPECT_EQ(big.state, IPP_JSTATE_ABORTED);
  EXPECT_EQ(big.message, refusal);

  const job_outcome small = print("lx300", "small\n", "small");
  EXPECT_EQ(small.state, IPP_JSTATE_COMPLETED) << small.message;
}

// A printer holds at most 500 jobs that have not ended: the next is refused
// as busy with the reason, and taken once one has ended. (Each job the
// server holds is saved at every change: thousands made every request
// wait.) The jobs are sent on one connection, held, as a client that
// floods the printer sends them; the same after a restart from a state
// file an earlier version wrote, which stores no limit.
TEST_F(PrinterApp, APrinterHoldsAtMostFiveHundredJobs) {
  add("lx300", "quivan_epson");
  const auto send_held = [&](http_t* http, int* job_id) {
    const job_outcome job = qvtest::print_job_on(http, *server_, "lx300", "held\n", text_format,
                                                 "held", {{"job-hold-until", "indefinite", false}});
    *job_id = job.id;
    return job.status;
  };
  const auto cancel = [&](http_t* http, int job_id) {
    return qvtest::job_request_on(http, *server_, "lx300", job_id, IPP_OP_CANCEL_JOB, "tester");
  };

  for (const bool stored_without_limit : {false, true}) {
    SCOPED_TRACE(stored_without_limit ? "stored without a limit" : "as made");
    if (stored_without_limit) {
      ASSERT_TRUE(server_->stop());
      const std::string state_file = dir_.file("quivan-printer-app.state");
      std::string state = qvtest::read_file(state_file);
      const size_t at = state.find("MaxActiveJobs 500\n");
      ASSERT_NE(at, std::string::npos) << state;
      state.replace(at, 17, "MaxActiveJobs 0");
      qvtest::write_file(state_file, state);
      start();
    }
    http_t* http = httpConnect2("127.0.0.1", server_->port(), nullptr, AF_INET,
                                HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    ASSERT_NE(http, nullptr);
    std::vector<int> held;
    int id = 0;
    for (int n = 0; n < 500; ++n) {
      ASSERT_EQ(send_held(http, &id), IPP_STATUS_OK) << n << ": " << cupsLastErrorString();
      held.push_back(id);
    }
    EXPECT_EQ(send_held(http, &id), IPP_STATUS_ERROR_BUSY);
    EXPECT_STREQ(cupsLastErrorString(),
                 "The printer has 500 jobs that have not ended: send this one later.");
    ASSERT_EQ(cancel(http, held[0]), IPP_STATUS_OK);
    EXPECT_EQ(send_held(http, &id), IPP_STATUS_OK) << cupsLastErrorString();
    held[0] = id;
    // A held job keeps the server from ending for a minute.
    for (int job_id : held) EXPECT_EQ(cancel(http, job_id), IPP_STATUS_OK);
    httpClose(http);
  }
}

// One printer asked for its attributes, its defaults page and text jobs by
// many clients at once: the requests copy the printer's attributes, whose
// collections (the media) libcups shares between copies by a count that
// is not atomic. Every job completes, every answer is whole, and the
// server ends cleanly.
TEST_F(PrinterApp, OnePrinterAskedByManyClientsAtOnceStaysUp) {
  add("laserjet", "quivan_hp");
  constexpr int job_clients = 6;
  constexpr int jobs_each = 30;
  constexpr int askers = 8;
  std::atomic<bool> printing{true};
  std::atomic<int> bad_answers{0};
  std::vector<std::vector<job_outcome>> jobs(job_clients);
  std::vector<std::thread> threads;
  for (int c = 0; c < job_clients; ++c) {
    threads.emplace_back([&, c] {
      for (int j = 0; j < jobs_each; ++j) {
        const std::string name = "c" + std::to_string(c) + "-j" + std::to_string(j);
        jobs[c].push_back(qvtest::print_job(*server_, "laserjet", "text " + name + "\n",
                                            text_format, name,
                                            {{"media", "iso_a4_210x297mm", false}}));
      }
      for (job_outcome& job : jobs[c]) {
        if (job.status == IPP_STATUS_OK) qvtest::wait_for_job(*server_, "laserjet", &job);
      }
    });
  }
  for (int a = 0; a < askers; ++a) {
    threads.emplace_back([&, a] {
      while (printing) {
        const bool whole =
            a % 2 ? qvtest::web_page(*server_, "/laserjet/printing").find("</html>") !=
                        std::string::npos
                  : !qvtest::printer_attribute(*server_, "laserjet", "media-col-database").empty();
        if (!whole) ++bad_answers;
      }
    });
  }
  for (int c = 0; c < job_clients; ++c) threads[c].join();
  printing = false;
  for (size_t t = job_clients; t < threads.size(); ++t) threads[t].join();

  int completed = 0;
  for (const auto& client : jobs) {
    for (const job_outcome& job : client) completed += job.state == IPP_JSTATE_COMPLETED;
  }
  EXPECT_EQ(completed, job_clients * jobs_each) << server_->log().substr(0, 4000);
  EXPECT_EQ(bad_answers, 0);
  EXPECT_EQ(server_->app({"printers"}).exit_code, 0);
}

// A cancelled job stops while its device takes nothing, within a second.
TEST_F(PrinterApp, CancelEndsABlockedJobWithinASecond) {
  silent_printer silent;
  add_on("slow", "quivan_epson", silent.uri());
  job_outcome job = qvtest::print_job(*server_, "slow", long_text(8 << 20), text_format, "big", {});
  ASSERT_EQ(job.status, IPP_STATUS_OK);
  wait_for_state(*server_, "slow", &job, IPP_JSTATE_PROCESSING, 10s);
  ASSERT_EQ(job.state, IPP_JSTATE_PROCESSING);
  ASSERT_TRUE(silent.wait_until_full(10s)) << "the job's writes never filled the connection";
  ASSERT_EQ(qvtest::cancel_job(*server_, "slow", job.id), IPP_STATUS_OK);
  const auto took = wait_for_state(*server_, "slow", &job, IPP_JSTATE_CANCELED, 5s);
  EXPECT_EQ(job.state, IPP_JSTATE_CANCELED);
  EXPECT_LT(took, 1s);
}

// A job whose bytes do not all reach the device ends aborted with the
// reason, for text and for the native stream alike.
TEST_F(PrinterApp, ADeviceThatFailsAbortsTheJobWithTheReason) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  start({"file-device-dir=/dev"});
  add_on("full", "quivan_hp", "file:///dev/full");
  const struct {
    const char* name;
    const char* format;
    std::string document;
  } rows[] = {{"short text", text_format, "six b\n"},
              {"native stream", "application/vnd.hp-PCL",
               "\x1b"
               "E raw\f"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const job_outcome job = print("full", row.document, row.name, {}, row.format);
    EXPECT_EQ(job.state, IPP_JSTATE_ABORTED);
    EXPECT_NE(job.message.find("No space left on device"), std::string::npos) << job.message;
  }
}

TEST_F(PrinterApp, AFifoWithoutReaderAbortsTheJob) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  add_on("fifo", "quivan_epson", "file://" + fifo);
  const job_outcome job = print("fifo", "nobody reads this\n", "unread");
  EXPECT_EQ(job.state, IPP_JSTATE_ABORTED);
  EXPECT_NE(job.message.find("cannot be written"), std::string::npos) << job.message;
}

// A job whose spool file is gone by the time it prints aborts with the
// reason.
TEST_F(PrinterApp, ADocumentGoneAbortsTheJob) {
  add("lx300", "quivan_epson");
  job_outcome job = qvtest::print_job(*server_, "lx300", "soon gone\n", text_format, "gone",
                                      {{"job-hold-until", "indefinite", false}});
  ASSERT_EQ(job.status, IPP_STATUS_OK);
  wait_for_state(*server_, "lx300", &job, IPP_JSTATE_HELD, 5s);
  ASSERT_EQ(job.state, IPP_JSTATE_HELD);
  const std::string spool = dir_.file("quivan-printer-app.d");
  char mark[32];
  std::snprintf(mark, sizeof mark, "j%09d-", job.id);
  int removed = 0;
  if (DIR* d = opendir(spool.c_str())) {
    while (dirent* e = readdir(d)) {
      // The document, not the job's attributes (.ipp).
      const std::string name = e->d_name;
      if (name.find(mark) != std::string::npos && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".ipp") != 0 &&
          unlink((spool + "/" + name).c_str()) == 0)
        ++removed;
    }
    closedir(d);
  }
  ASSERT_EQ(removed, 1);
  ASSERT_EQ(qvtest::release_job(*server_, "lx300", job.id), IPP_STATUS_OK);
  qvtest::wait_for_job(*server_, "lx300", &job);
  EXPECT_EQ(job.state, IPP_JSTATE_ABORTED);
  EXPECT_NE(job.message.find("The document cannot be opened"), std::string::npos) << job.message;
  EXPECT_EQ(output("lx300", "gone"), "");
}

// A printer whose device takes no bytes holds up no other printer: a short
// job on another printer ends within a second.
TEST_F(PrinterApp, APrinterThatTakesNoBytesHoldsUpNoOther) {
  silent_printer silent;
  add_on("slow", "quivan_epson", silent.uri());
  add("laserjet", "quivan_hp");
  job_outcome stuck =
      qvtest::print_job(*server_, "slow", long_text(8 << 20), text_format, "stuck", {});
  ASSERT_EQ(stuck.status, IPP_STATUS_OK);
  wait_for_state(*server_, "slow", &stuck, IPP_JSTATE_PROCESSING, 10s);
  ASSERT_EQ(stuck.state, IPP_JSTATE_PROCESSING);
  ASSERT_TRUE(silent.wait_until_full(10s)) << "the job's writes never filled the connection";

  const auto start = steady::now();
  job_outcome quick = qvtest::print_job(*server_, "laserjet", "six b\n", text_format, "quick", {});
  ASSERT_EQ(quick.status, IPP_STATUS_OK);
  wait_for_state(*server_, "laserjet", &quick, IPP_JSTATE_COMPLETED, 10s);
  EXPECT_EQ(quick.state, IPP_JSTATE_COMPLETED) << quick.message;
  EXPECT_LT(steady::now() - start, 1s);
  EXPECT_EQ(output("laserjet", "quick"), qvtest::direct_run("six b\n", "quick", quick, {"hp"}));
  EXPECT_EQ(qvtest::cancel_job(*server_, "slow", stuck.id), IPP_STATUS_OK);
}

}  // namespace
