// SPDX-License-Identifier: Apache-2.0
#include "printer_app/job_runs.h"

#include <iterator>

namespace qv::papp {

namespace {
constexpr size_t kept_jobs = 4096;
}

run_turn take_job(job_runs* runs, int printer_id, int job_id) {
  std::lock_guard<std::mutex> hold(runs->lock);
  auto [it, fresh] =
      runs->jobs.emplace(std::make_pair(printer_id, job_id), job_runs::state::printing);
  if (fresh) {
    for (auto i = runs->jobs.begin(); runs->jobs.size() > kept_jobs && i != runs->jobs.end();) {
      i = i->second == job_runs::state::printing ? std::next(i) : runs->jobs.erase(i);
    }
    return run_turn::print;
  }
  switch (it->second) {
    case job_runs::state::printing:
      return run_turn::duplicate_while_printing;
    case job_runs::state::printed:
      return run_turn::duplicate_after_success;
    case job_runs::state::failed:
      break;
  }
  return run_turn::duplicate_after_failure;
}

void end_job(job_runs* runs, int printer_id, int job_id, bool ok) {
  std::lock_guard<std::mutex> hold(runs->lock);
  runs->jobs[std::make_pair(printer_id, job_id)] =
      ok ? job_runs::state::printed : job_runs::state::failed;
}

}  // namespace qv::papp
