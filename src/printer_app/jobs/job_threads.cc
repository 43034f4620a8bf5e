// SPDX-License-Identifier: Apache-2.0
#include "printer_app/jobs/job_threads.h"

#include <cstring>

namespace qv::printer_app {

job_thread_entry enter_job_thread(job_thread_gate& gate, job_key key,
                                  const std::function<bool()>& may_start) {
  std::unique_lock<std::mutex> hold(gate.lock);
  // A job already in started ends the wait even while its printer is busy, so a second thread for
  // a running job leaves at once.
  gate.ended.wait(hold, [&] { return gate.started.count(key) || !gate.busy.count(key.printer); });
  if (gate.started.count(key)) return job_thread_entry::had_a_thread;
  // Noted before may_start is asked, so a job it turns down counts as having had its thread too.
  gate.started.insert(key);
  while (gate.started.size() > gate.kept) gate.started.erase(gate.started.begin());
  // may_start runs with gate.lock held, so it must not enter or leave the same gate: the mutex is
  // not recursive.
  if (!may_start()) return job_thread_entry::not_started;
  gate.busy.insert(key.printer);
  return job_thread_entry::runs;
}

void leave_job_thread(job_thread_gate& gate, int printer) {
  {
    std::lock_guard<std::mutex> hold(gate.lock);
    gate.busy.erase(printer);
  }
  // Threads of all printers wait on this one condition; waking a single one could pick a thread
  // whose printer is still busy, while the freed printer's thread slept on.
  gate.ended.notify_all();
}

job_thread_gate& process_job_threads() {
  static job_thread_gate* gate = new job_thread_gate;
  return *gate;
}

bool starts_job_thread(const char* message) {
  return message && std::strcmp(message, "Starting job %d.") == 0;
}

namespace {

struct client_threads {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
};

client_threads& clients() {
  static client_threads* c = new client_threads;  // never destroyed, as the gate
  return *c;
}

}  // namespace

void client_thread_started() {
  client_threads& c = clients();
  std::lock_guard<std::mutex> hold(c.lock);
  ++c.running;
}

void client_thread_ended() {
  client_threads& c = clients();
  {
    std::lock_guard<std::mutex> hold(c.lock);
    --c.running;
  }
  c.ended.notify_all();
}

bool client_threads_ended_within(std::chrono::milliseconds wait) {
  client_threads& c = clients();
  std::unique_lock<std::mutex> hold(c.lock);
  // The count is tested before any sleep, so with no client running this returns true at once,
  // even for a zero wait.
  return c.ended.wait_for(hold, wait, [&] { return c.running == 0; });
}

}  // namespace qv::printer_app
