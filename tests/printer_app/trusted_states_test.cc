// SPDX-License-Identifier: Apache-2.0
// States a client can trust: a job cancelled while it waits, or while its
// thread starts, stays cancelled and the next one prints; a network printer that does not
// answer reads as connecting to its device, not as paused, and prints once
// it answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "socket_printers.h"

namespace {

using namespace std::chrono_literals;
using qvtest::job_outcome;
using qvtest::PrinterApp;
using qvtest::reading_printer;
using qvtest::silent_printer;

std::string lines(size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += std::string(79, 'x') + '\n';
  return text;
}

// Polls the job until `done` holds or `seconds` pass.
template <typename Done>
void poll_job(const qvtest::app_server& server, const std::string& printer, job_outcome* job,
              int seconds, Done done) {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms)) {
    qvtest::job_state_now(server, printer, job);
    if (done(*job)) return;
  }
}

// The ids of the printer's ended jobs, as Get-Jobs lists them.
std::vector<int> ended_job_ids(const qvtest::app_server& server, const std::string& printer) {
  std::vector<int> ids;
  http_t* http = qvtest::connect_to(server);
  if (!http) return ids;
  ipp_t* request = qvtest::printer_request(IPP_OP_GET_JOBS, server, printer);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "completed");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "job-id");
  ipp_t* response = cupsDoRequest(http, request, qvtest::resource_of(printer).c_str());
  for (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER); a;
       a = ippFindNextAttribute(response, "job-id", IPP_TAG_INTEGER))
    ids.push_back(ippGetInteger(a, 0));
  ippDelete(response);
  httpClose(http);
  return ids;
}

TEST_F(PrinterApp, AJobCancelledWhileItWaitsStaysCancelledAndTheNextPrints) {
  silent_printer silent;
  ASSERT_NE(silent.port(), 0);
  add_on("lx300", "quivan_epson", silent.uri());
  // The first job fills the connection and waits on it.
  job_outcome first =
      qvtest::print_job(*server_, "lx300", lines(4 << 20), qvtest::text_format, "first", {});
  ASSERT_EQ(first.status, IPP_STATUS_OK) << cupsLastErrorString();
  poll_job(*server_, "lx300", &first, 10,
           [](const job_outcome& j) { return j.state == IPP_JSTATE_PROCESSING; });
  ASSERT_EQ(first.state, IPP_JSTATE_PROCESSING) << server_->log();
  job_outcome waiting =
      qvtest::print_job(*server_, "lx300", "short\n", qvtest::text_format, "waiting", {});
  job_outcome next =
      qvtest::print_job(*server_, "lx300", "short\n", qvtest::text_format, "next", {});
  ASSERT_EQ(waiting.status, IPP_STATUS_OK);
  ASSERT_EQ(next.status, IPP_STATUS_OK);
  ASSERT_EQ(qvtest::cancel_job(*server_, "lx300", waiting.id), IPP_STATUS_OK)
      << cupsLastErrorString();
  // The first ends (cancelled), and the printer goes on with the next.
  ASSERT_EQ(qvtest::cancel_job(*server_, "lx300", first.id), IPP_STATUS_OK);
  qvtest::wait_for_job(*server_, "lx300", &first);
  qvtest::wait_for_job(*server_, "lx300", &next);
  EXPECT_EQ(first.state, IPP_JSTATE_CANCELED);
  EXPECT_EQ(next.state, IPP_JSTATE_COMPLETED) << next.message << server_->log();
  // Long after, the cancelled job still reads cancelled, without a reason
  // to abort, and each job is listed once.
  std::this_thread::sleep_for(2500ms);
  qvtest::job_state_now(*server_, "lx300", &waiting);
  EXPECT_EQ(waiting.state, IPP_JSTATE_CANCELED) << waiting.message << server_->log();
  EXPECT_EQ(waiting.message.find("no file"), std::string::npos) << waiting.message;
  std::vector<ipp_jstate_t> states = qvtest::job_states(*server_, "lx300");
  std::sort(states.begin(), states.end());
  EXPECT_EQ(states, (std::vector<ipp_jstate_t>{IPP_JSTATE_CANCELED, IPP_JSTATE_CANCELED,
                                               IPP_JSTATE_COMPLETED}));
}

// One client queues jobs while another cancels each as soon as it is
// queued, so that cancels land while the jobs' threads start: every job
// ends cancelled or completed, none aborted for want of its file, and
// each is listed once among the ended. (Without the gate a run of 150 had
// 1 to 4 aborted, and listed about 205 ended jobs.)
TEST_F(PrinterApp, JobsCancelledAsTheirThreadsStartStayCancelledAndAreListedOnce) {
  reading_printer reading;
  ASSERT_NE(reading.port(), 0);
  add_on("lx300", "quivan_epson", reading.uri());
  constexpr int jobs = 150;
  std::mutex lock;
  std::vector<int> ids;
  std::atomic<bool> queued{false};
  std::thread queuing([&] {
    http_t* http = qvtest::connect_to(*server_);
    for (int i = 0; http && i < jobs; ++i) {
      const job_outcome job = qvtest::print_job_on(
          http, *server_, "lx300", lines(2000 + (i % 7) * 3000), qvtest::text_format, "soon", {});
      std::lock_guard<std::mutex> hold(lock);
      ids.push_back(job.id);
    }
    if (http) httpClose(http);
    queued = true;
  });
  std::vector<int> cancelled;
  std::thread cancelling([&] {
    http_t* http = qvtest::connect_to(*server_);
    for (size_t next = 0; http;) {
      int id = 0;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (next < ids.size())
          id = ids[next++];
        else if (queued)
          break;
      }
      if (!id) {
        std::this_thread::yield();
        continue;
      }
      if (qvtest::job_request_on(http, *server_, "lx300", id, IPP_OP_CANCEL_JOB, "tester") ==
          IPP_STATUS_OK)
        cancelled.push_back(id);
    }
    if (http) httpClose(http);
  });
  queuing.join();
  cancelling.join();
  ASSERT_EQ(ids.size(), static_cast<size_t>(jobs));
  EXPECT_FALSE(cancelled.empty());
  std::this_thread::sleep_for(2500ms);
  for (int id : cancelled) {
    SCOPED_TRACE(id);
    job_outcome job;
    job.id = id;
    qvtest::job_state_now(*server_, "lx300", &job);
    EXPECT_EQ(job.state, IPP_JSTATE_CANCELED) << job.message;
  }
  const std::vector<ipp_jstate_t> states = qvtest::job_states(*server_, "lx300");
  EXPECT_EQ(states.size(), ids.size());
  const std::vector<int> ended = ended_job_ids(*server_, "lx300");
  EXPECT_EQ(std::set<int>(ended.begin(), ended.end()).size(), ended.size()) << "a job listed twice";
  EXPECT_EQ(std::count(states.begin(), states.end(), IPP_JSTATE_ABORTED), 0);
  // The printer prints on. (Its end, with no job left, also closes the
  // connection that PAPPL keeps open after a job while others wait, and
  // does not close when those are cancelled before they start.)
  const job_outcome last = print("lx300", "last\n", "last");
  EXPECT_EQ(last.state, IPP_JSTATE_COMPLETED) << last.message;
}

TEST_F(PrinterApp, ANetworkPrinterThatDoesNotAnswerIsConnectingAndPrintsOnceItAnswers) {
  int port = 0;
  {
    silent_printer gone;  // a free port, closed again: connections are refused
    port = gone.port();
  }
  ASSERT_NE(port, 0);
  add_on("lx300", "quivan_epson", "socket://127.0.0.1:" + std::to_string(port));
  job_outcome job =
      qvtest::print_job(*server_, "lx300", "waits\n", qvtest::text_format, "waits", {});
  ASSERT_EQ(job.status, IPP_STATUS_OK);
  std::string reasons;
  for (int i = 0; i < 50 && reasons.find("offline-report") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    reasons = qvtest::state_reasons(*server_, "lx300");
  }
  EXPECT_NE(reasons.find("connecting-to-device"), std::string::npos) << reasons;
  EXPECT_NE(reasons.find("offline-report"), std::string::npos) << reasons;
  EXPECT_EQ(reasons.find("paused"), std::string::npos) << reasons;
  EXPECT_NE(qvtest::printer_attribute(*server_, "lx300", "printer-state"), "stopped");
  const std::string message = qvtest::printer_attribute(*server_, "lx300", "printer-state-message");
  EXPECT_NE(message.find("does not answer"), std::string::npos) << message;
  // The printer answers: the job prints (PAPPL tries every 5 seconds), and
  // the state says so.
  reading_printer back(port);
  ASSERT_EQ(back.port(), port);
  poll_job(*server_, "lx300", &job, 15,
           [](const job_outcome& j) { return j.state >= IPP_JSTATE_CANCELED; });
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
  EXPECT_GT(back.bytes_read(), 0u);
  EXPECT_EQ(qvtest::state_reasons(*server_, "lx300").find("offline-report"), std::string::npos);
}

}  // namespace
