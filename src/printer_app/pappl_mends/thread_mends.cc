// SPDX-License-Identifier: Apache-2.0
// The mends of PAPPL 1.3's threads: one job thread at a time for each
// printer and one thread for each job, and no system deleted under its
// clients (job_threads.h).
#include <dlfcn.h>
#include <pappl/pappl.h>
#include <pthread.h>

#include <chrono>
#include <cstdarg>
#include <cstring>

#include "printer_app/pappl_mends/formatted_text.h"
#include "printer_app/pappl_mends/hand_offs.h"
#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/jobs/job_start_gate.h"
#include "printer_app/jobs/job_threads.h"

using qv::printer_app::next_definition;
using qv::printer_app::this_threads_hand_offs;

// PAPPL 1.3's own, exported though private: starts the printer's next
// pending job, if any and the printer is free.
extern "C" void _papplPrinterCheckJobs(pappl_printer_t* printer);

namespace {

constexpr auto client_end_wait = std::chrono::seconds(5);

// A thread PAPPL starts, as the thread that runs it in its place gets it.
struct thread_start {
  void* (*routine)(void*);
  void* arg;
};

thread_start take_start(void* data) {
  const thread_start start = *static_cast<thread_start*>(data);
  delete static_cast<thread_start*>(data);
  return start;
}

void* run_job_thread(void* data) {
  const thread_start start = take_start(data);
  auto* job = static_cast<pappl_job_t*>(start.arg);
  const qv::printer_app::job_key key{papplPrinterGetID(papplJobGetPrinter(job)),
                                     papplJobGetID(job)};
  qv::printer_app::job_thread_gate& gate = qv::printer_app::process_job_threads();
  switch (qv::printer_app::enter_job_thread(
      gate, key, [&] { return qv::printer_app::begin_job_start(job); })) {
    case qv::printer_app::job_thread_entry::had_a_thread:
      return nullptr;
    case qv::printer_app::job_thread_entry::not_started:
      // PAPPL 1.3 would process it all the same: a job cancelled while
      // pending then read aborted ("the job has no file") and was listed
      // twice among the ended. The next one is looked for, as its end would.
      _papplPrinterCheckJobs(papplJobGetPrinter(job));
      return nullptr;
    case qv::printer_app::job_thread_entry::runs:
      break;
  }
  void* result = start.routine(start.arg);
  qv::printer_app::end_job_start(job);
  qv::printer_app::leave_job_thread(gate, key.printer);
  return result;
}

bool runs_a_client(void* (*routine)(void*)) {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(routine), &info) && info.dli_sname &&
         std::strcmp(info.dli_sname, "_papplClientRun") == 0;
}

void* run_client_thread(void* data) {
  const thread_start start = take_start(data);
  this_threads_hand_offs().client = static_cast<pappl_client_t*>(start.arg);
  void* result = start.routine(start.arg);
  this_threads_hand_offs().client = nullptr;
  qv::printer_app::client_thread_ended();
  return result;
}

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*),
                   void* arg) {
  using fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const fn real = next_definition<fn>("pthread_create");
  void* (*runner)(void*) = nullptr;
  if (runs_a_client(routine)) {
    runner = run_client_thread;
    qv::printer_app::client_thread_started();
  } else if (this_threads_hand_offs().next_thread_runs_a_job) {
    this_threads_hand_offs().next_thread_runs_a_job = false;
    runner = run_job_thread;
  } else {
    return real(thread, attr, routine, arg);
  }
  auto* start = new thread_start{routine, arg};
  const int rc = real(thread, attr, runner, start);
  if (rc != 0) {
    delete start;
    if (runner == run_client_thread) qv::printer_app::client_thread_ended();
  }
  return rc;
}

void papplLogPrinter(pappl_printer_t* printer, pappl_loglevel_t level, const char* message, ...) {
  using fn = void (*)(pappl_printer_t*, pappl_loglevel_t, const char*, ...);
  static const fn real = next_definition<fn>("papplLogPrinter");
  if (qv::printer_app::starts_job_thread(message))
    this_threads_hand_offs().next_thread_runs_a_job = true;
  char text[8192];
  va_list ap;
  va_start(ap, message);
  qv::printer_app::format_text(text, sizeof text, message, ap);
  va_end(ap);
  real(printer, level, "%s", text);
}

void papplSystemDelete(pappl_system_t* system) {
  using fn = void (*)(pappl_system_t*);
  static const fn real = next_definition<fn>("papplSystemDelete");
  // A client that does not end keeps the system it uses; the process is
  // about to end anyway.
  if (!qv::printer_app::client_threads_ended_within(client_end_wait)) return;
  real(system);
}

}  // extern "C"
