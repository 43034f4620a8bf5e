// SPDX-License-Identifier: Apache-2.0
// One job thread at a time for each printer, one thread for each job.
// PAPPL 1.3 starts a job's thread from whichever thread queued a job or
// ended one, and reads whether the printer is busy without its lock: two
// clients that queue jobs at once can each start a thread for the same
// pending job, or for two jobs of one printer, and a job started while the
// last one ends is handed the device that ending then closes. Each job
// thread passes this gate before it runs: it waits until the printer's
// last job thread has ended, and leaves at once when its job already has
// had a thread.
//
// And no system deleted under its clients: PAPPL 1.3 runs each client on a
// detached thread and, when the server stops, deletes the system without
// waiting for them; client threads are counted, and the deletion waits
// for them (a few seconds at most).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>

namespace qv::printer_app {

struct job_key {
  int printer;
  int job;
  bool operator<(const job_key& o) const {
    return printer != o.printer ? printer < o.printer : job < o.job;
  }
};

struct job_thread_gate {
  std::mutex lock;
  std::condition_variable ended;
  std::set<int> busy;         // printers with a job thread running
  std::set<job_key> started;  // jobs that have had a thread; the oldest dropped
  size_t kept = 65536;        // how many of those are remembered
};

enum class job_thread_entry {
  runs,          // the job's thread runs it: the printer is busy until leave_job_thread
  had_a_thread,  // another thread has run or runs the job: this one ends
  not_started,   // `may_start` said no (the job ended while pending)
};

// Waits until `key`'s job has had a thread or its printer has no job
// thread running, then: had_a_thread; or, `may_start` asked under the
// gate's lock, runs (the job noted as started and its printer busy) or
// not_started (the job noted as started, the printer free).
job_thread_entry enter_job_thread(job_thread_gate& gate, job_key key,
                                  const std::function<bool()>& may_start);
// The job thread of `printer` has ended: the next may enter.
void leave_job_thread(job_thread_gate& gate, int printer);

// The process's gate. Never destroyed: a job's thread may still end while
// the process exits, after the statics' destructors have run.
job_thread_gate& process_job_threads();

// True for the line PAPPL logs for a printer (its format) just before it
// makes a job's thread on the same thread.
bool starts_job_thread(const char* message);

// The client threads of the process: one more, one fewer, and whether
// none is left within `wait`.
void client_thread_started();
void client_thread_ended();
bool client_threads_ended_within(std::chrono::milliseconds wait);

}  // namespace qv::printer_app
