// SPDX-License-Identifier: Apache-2.0
#include "printer_app/jobs/job_start_gate.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

namespace {

struct job_start_gate {
  std::mutex lock;
  std::condition_variable left;
  std::set<std::pair<pappl_printer_t*, pappl_job_t*>> inside;
};

job_start_gate& gate() {
  static job_start_gate g;
  return g;
}

// A cancel's wait is bounded: a job thread that never logs its start (it
// always does) holds no cancel for ever.
constexpr auto longest_wait = std::chrono::seconds(5);

bool printer_inside(const job_start_gate& g, pappl_printer_t* printer) {
  const auto from = g.inside.lower_bound({printer, nullptr});
  return from != g.inside.end() && from->first == printer;
}

// Waits, with the gate's lock held, until no job of `printer` is inside.
void wait_for_printer(std::unique_lock<std::mutex>* hold, pappl_printer_t* printer) {
  job_start_gate& g = gate();
  g.left.wait_for(*hold, longest_wait, [&] { return !printer_inside(g, printer); });
}

}  // namespace

namespace qv::printer_app {

bool begin_job_start(pappl_job_t* job) {
  job_start_gate& g = gate();
  std::lock_guard<std::mutex> hold(g.lock);
  if (papplJobGetState(job) >= IPP_JSTATE_CANCELED) return false;
  g.inside.insert({papplJobGetPrinter(job), job});
  return true;
}

void end_job_start(pappl_job_t* job) {
  job_start_gate& g = gate();
  {
    std::lock_guard<std::mutex> hold(g.lock);
    for (auto it = g.inside.begin(); it != g.inside.end();) {
      it = it->second == job ? g.inside.erase(it) : std::next(it);
    }
  }
  g.left.notify_all();
}

void note_job_log(pappl_job_t* job, const char* message) {
  // PAPPL logs this under the printer's and the job's locks, just before
  // it makes the job processing: a cancel waiting on the printer's lock
  // then finds it processing.
  if (message && std::strcmp(message, "Starting print job.") == 0) end_job_start(job);
}

void cancel_past_gate(pappl_printer_t* printer, const std::function<void()>& cancel) {
  std::unique_lock<std::mutex> hold(gate().lock);
  wait_for_printer(&hold, printer);
  cancel();
}

bool listed_already(cups_array_t* list, void* element) {
  return list && element && cupsArrayFind(list, element) == element;
}

}  // namespace qv::printer_app
