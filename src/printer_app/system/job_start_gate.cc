// SPDX-License-Identifier: Apache-2.0
// The gate between a job's thread and the cancels (job_start_gate.h), and
// the wrappers that keep it: papplLogJob (a job's start leaves the gate),
// papplJobCancel and papplPrinterCancelAllJobs (they wait until no job of
// their printer is inside it, and cancel while no job can enter it).
#include "printer_app/system/job_start_gate.h"

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "printer_app/pappl_mends/next_definition.h"

using qv::printer_app::next_definition;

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

// The cancel that runs on this thread, if any.
thread_local bool cancelling = false;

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

}  // namespace qv::printer_app

extern "C" {

void papplLogJob(pappl_job_t* job, pappl_loglevel_t level, const char* message, ...) {
  using fn = void (*)(pappl_job_t*, pappl_loglevel_t, const char*, ...);
  static const fn real = next_definition<fn>("papplLogJob");
  char text[8192];
  va_list ap;
  va_start(ap, message);
  std::vsnprintf(text, sizeof text, message ? message : "", ap);
  va_end(ap);
  real(job, level, "%s", text);
  // PAPPL logs this under the printer's and the job's locks, just before
  // it makes the job processing: a cancel waiting on the printer's lock
  // then finds it processing.
  if (message && std::strcmp(message, "Starting print job.") == 0)
    qv::printer_app::end_job_start(job);
}

void papplJobCancel(pappl_job_t* job) {
  using fn = void (*)(pappl_job_t*);
  static const fn real = next_definition<fn>("papplJobCancel");
  if (!job) return real(job);
  std::unique_lock<std::mutex> hold(gate().lock);
  wait_for_printer(&hold, papplJobGetPrinter(job));
  cancelling = true;
  real(job);
  cancelling = false;
}

void papplPrinterCancelAllJobs(pappl_printer_t* printer) {
  using fn = void (*)(pappl_printer_t*);
  static const fn real = next_definition<fn>("papplPrinterCancelAllJobs");
  if (!printer) return real(printer);
  std::unique_lock<std::mutex> hold(gate().lock);
  wait_for_printer(&hold, printer);
  cancelling = true;
  real(printer);
  cancelling = false;
}

// A cancel lists the job among the printer's ended jobs. PAPPL 1.3's
// client reads the job's state before it cancels, without the job's lock:
// a job that ended in between was cancelled again and listed a second
// time (the list's entries are freed one by one). The second listing is
// left out.
int cupsArrayAdd(cups_array_t* a, void* e) {
  using fn = int (*)(cups_array_t*, void*);
  static const fn real = next_definition<fn>("cupsArrayAdd");
  if (cancelling && a && e && cupsArrayFind(a, e) == e) return 1;
  return real(a, e);
}

}  // extern "C"
