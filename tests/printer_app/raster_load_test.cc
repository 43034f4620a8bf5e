// SPDX-License-Identifier: Apache-2.0
// The printer application while many clients send page images at once:
// the server keeps answering, every job ends (completed, or refused with
// the reason), and a SIGTERM still ends the server. Each client sends a
// 300-dpi PWG raster page and waits for its job to end before it sends the
// next, for as long as the workload lasts.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "picture_documents.h"

namespace {

using namespace std::chrono_literals;
using qvtest::job_outcome;
using qvtest::PrinterApp;
using steady = std::chrono::steady_clock;

// The request the status sub-command sends (Get-System-Attributes through
// the local socket; the sub-command itself leaks its connection, which the
// sanitizers report), bounded: its status, and how long the answer took.
struct status_answer {
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
  std::string message;
  steady::duration took{};
};

status_answer ask_status(const qvtest::app_server& server) {
  status_answer a;
  const auto start = steady::now();
  http_t* http = httpConnect2(server.socket_path().c_str(), 0, nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (http) {
    httpSetTimeout(http, 10.0, nullptr, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_SYSTEM_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
                 "ipp://localhost/ipp/system");
    static const char* const wanted[] = {"system-state", "system-state-change-date-time",
                                         "system-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(http, request, "/ipp/system");
    a.status = cupsLastError();
    a.message = cupsLastErrorString() ? cupsLastErrorString() : "";
    if (a.status == IPP_STATUS_OK && !ippFindAttribute(response, "system-state", IPP_TAG_ENUM)) {
      a.status = IPP_STATUS_ERROR_INTERNAL;
      a.message = "no system-state in the answer";
    }
    ippDelete(response);
    httpClose(http);
  } else {
    a.message = "no connection";
  }
  a.took = steady::now() - start;
  return a;
}

struct client_tally {
  int completed = 0;
  int refused = 0;       // answered with an error and its reason
  std::string problems;  // jobs that ended otherwise, or refusals without a reason
};

// Clients spread over `printers` (client c on printer c % size) sending
// `page` as PWG raster until `duration` has passed, while the status is
// asked for over and over: the slowest status answer, each
// client's tally. A server that stops answering it is killed, so that
// the clients waiting on it end and the test fails at once.
struct load_result {
  steady::duration slowest_status{};
  int status_failures = 0;
  std::string status_failure;  // the first one's exit and output
  std::vector<client_tally> clients;
};

load_result send_pages(qvtest::app_server& server, const std::vector<std::string>& printers,
                       int clients, const std::string& page, steady::duration duration) {
  load_result result;
  result.clients.resize(static_cast<size_t>(clients));
  const auto end = steady::now() + duration;
  std::atomic<bool> sending{true};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      client_tally& tally = result.clients[static_cast<size_t>(c)];
      const std::string& printer = printers[static_cast<size_t>(c) % printers.size()];
      for (int j = 0; steady::now() < end; ++j) {
        const std::string name = "c" + std::to_string(c) + "-j" + std::to_string(j);
        job_outcome job = qvtest::print_job(server, printer, page, "image/pwg-raster", name, {});
        if (job.status != IPP_STATUS_OK) {
          const std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
          ++tally.refused;
          if (why.empty() || why == ippErrorString(job.status))
            tally.problems += name + " refused without a reason; ";
          continue;
        }
        qvtest::wait_for_job(server, printer, &job);
        if (job.state == IPP_JSTATE_COMPLETED)
          ++tally.completed;
        else
          tally.problems +=
              name + " ended in state " + std::to_string(job.state) + " (" + job.message + "); ";
      }
    });
  }
  std::thread watcher([&] {
    while (sending) {
      const status_answer a = ask_status(server);
      const bool failed = a.status != IPP_STATUS_OK;
      if (failed && result.status_failures++ == 0) result.status_failure = a.message;
      if (a.took > result.slowest_status) result.slowest_status = a.took;
      if (failed || a.took > 5s) {
        server.stop();
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
  });
  for (std::thread& t : threads) t.join();
  sending = false;
  watcher.join();
  return result;
}

void expect_all_ended(const load_result& r, const qvtest::app_server& server) {
  int completed = 0;
  for (const client_tally& t : r.clients) {
    completed += t.completed;
    EXPECT_EQ(t.problems, "");
  }
  EXPECT_GT(completed, 0) << server.log().substr(0, 4000);
  EXPECT_EQ(r.status_failures, 0) << r.status_failure;
  EXPECT_LT(std::chrono::duration<double>(r.slowest_status).count(), 1.0)
      << "the slowest status answer, seconds";
}

// The status request, timed, after the load.
double status_seconds(const qvtest::app_server& server) {
  const status_answer a = ask_status(server);
  EXPECT_EQ(a.status, IPP_STATUS_OK) << a.message;
  return std::chrono::duration<double>(a.took).count();
}

TEST_F(PrinterApp, EightClientsSendingRasterPagesToOnePrinterLockNothing) {
  add("laserjet", "quivan_hp");
  const load_result r = send_pages(*server_, {"laserjet"}, 8, qvtest::pwg_picture(300, 300), 15s);
  expect_all_ended(r, *server_);
  EXPECT_LT(status_seconds(*server_), 1.0);
  // SIGTERM ends it (the fixture's stop fails the test otherwise).
  EXPECT_TRUE(server_->stop()) << server_->log().substr(0, 4000);
}

TEST_F(PrinterApp, SixteenClientsSendingRasterPagesToThreePrintersLockNothing) {
  std::vector<std::string> names;
  for (const auto& p : qvtest::one_printer_per_family) {
    add(p.printer, p.driver);
    names.push_back(p.printer);
  }
  const load_result r = send_pages(*server_, names, 16, qvtest::pwg_picture(300, 300), 10s);
  expect_all_ended(r, *server_);
  EXPECT_LT(status_seconds(*server_), 1.0);
  EXPECT_TRUE(server_->stop()) << server_->log().substr(0, 4000);
}

}  // namespace
