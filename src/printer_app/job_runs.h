// SPDX-License-Identifier: Apache-2.0
// The jobs that the filters have run, so that no job is printed twice.
//
// PAPPL 1.3 starts a job's thread from whichever client thread queued a
// job, and looks whether the printer is busy without holding its lock: two
// clients that queue jobs at the same moment can both start a thread for
// the same pending job. Both threads then print it on the one device, and
// the end of the first closes the device under the second. The filters ask
// here first: the second thread of a job that is printing leaves at once
// without a trace (it ends itself before PAPPL's end of the job, which the
// first thread does); one that comes after the job has ended is told how
// the job ended, and says the same.
#pragma once

#include <map>
#include <mutex>
#include <utility>

namespace qv::papp {

struct job_runs {
  enum class state { printing, printed, failed };
  std::mutex lock;
  // By printer id and job id (PAPPL counts jobs per printer); the oldest
  // ended ones are dropped.
  std::map<std::pair<int, int>, state> jobs;
};

enum class run_turn {
  print,
  duplicate_while_printing,
  duplicate_after_success,
  duplicate_after_failure
};

// Takes the job for this thread (print), or says which duplicate it is.
run_turn take_job(job_runs* runs, int printer_id, int job_id);
// The job printed (`ok`) or failed.
void end_job(job_runs* runs, int printer_id, int job_id, bool ok);

}  // namespace qv::papp
