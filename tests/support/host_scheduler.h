// SPDX-License-Identifier: Apache-2.0
// A private CUPS scheduler for end-to-end tests: its configuration, spool,
// logs and socket all under one temporary directory, listening only on a
// Unix socket there, started and stopped by its process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace qvtest {

// How a private scheduler differs from the plain one.
struct scheduler_setup {
  std::vector<std::string> filter_env;  // NAME=value each, set for every filter
  // The print system's data directory (its drivers, MIME types, PPD
  // compiler definitions), "" for the system's.
  std::string data_dir;
  // The system's filters (cups-filters' among them) and its ipp backend
  // beside the scheduler's own, for queues that take CUPS's conversions and
  // print to an IPP printer.
  bool system_programs = false;
};

// The setup of a scheduler with the system's programs (system_programs).
inline scheduler_setup with_system_programs() {
  scheduler_setup setup;
  setup.system_programs = true;
  return setup;
}

// The job's id ("x-3") that lp names in "request id is x-3 (1 file(s))",
// "" when its output names none.
std::string request_id(const std::string& lp_output);

class private_scheduler {
 public:
  // Why no scheduler can run here (not root, CUPS not installed), or "".
  static std::string unavailable();
  // Why no scheduler with the system's programs can print here through
  // them: as unavailable(), or a filter of `filters` not installed with the
  // system's (its name said with `packages`, the Debian packages that hold
  // them), or, with `ipp_backend`, CUPS's ipp backend not installed; "" when
  // all are there.
  static std::string system_programs_unavailable(const std::vector<std::string>& filters,
                                                 const std::string& packages, bool ipp_backend);
  // Why the scheduler cannot make PPDs from driver sources here, or "".
  static std::string drivers_unavailable();

  // Starts it and waits until it answers; ok() tells whether it did.
  explicit private_scheduler(const scheduler_setup& setup = {});
  ~private_scheduler();
  private_scheduler(const private_scheduler&) = delete;
  private_scheduler& operator=(const private_scheduler&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& socket() const { return socket_; }
  // The environment a client of this scheduler runs with, nothing else of
  // the machine's printing configuration reaching it.
  std::vector<std::string> client_env() const;
  // Adds an enabled queue on `device_uri`, "qvcopy:PATH" or "parallel:PATH",
  // both of which copy every job's file to PATH (complete, by rename), and
  // makes it the default when asked.
  bool add_queue(const std::string& name, const std::string& device_uri, bool make_default);
  // Makes a copy of `program` the scheduler's filter `name`, which a PPD's
  // *cupsFilter names; filters run as user lp.
  bool add_filter(const std::string& name, const std::string& program);
  // Adds an enabled queue with the PPD file `ppd` on `device_uri`.
  bool add_queue_with_ppd(const std::string& name, const std::string& device_uri,
                          const std::string& ppd);
  // The PPD the scheduler keeps for `queue` (fetched into `dir`), "" when
  // it has none.
  std::string queue_ppd(const std::string& queue, const std::string& dir) const;
  // The same, waited for (ten seconds at most), and then the queue made
  // from it (ten more at most, until the scheduler says it is available):
  // the scheduler makes a driverless queue's PPD from the printer's
  // attributes after lpadmin has returned, sets the queue up from it after
  // writing it, and aborts or refuses a job queued before.
  std::string made_queue_ppd(const std::string& queue, const std::string& dir) const;
  // Adds an enabled driverless queue on the IPP printer `printer_uri`
  // (lpadmin -m everywhere) and waits for the PPD the scheduler makes for it
  // (made_queue_ppd, fetched into `dir`); returns that PPD, or "" with
  // *why saying what failed.
  std::string add_driverless_queue(const std::string& name, const std::string& printer_uri,
                                   const std::string& dir, std::string* why);
  // Runs a client program of the scheduler, e.g. /usr/bin/lp, feeding it
  // `input` on standard input.
  run_result run_client(const std::string& program, std::vector<std::string> args,
                        const std::string& input = "") const;
  // The IPP state of job `id` (as lp names it, "queue-N"): 9 completed,
  // 8 aborted, 7 canceled, and so on; -1 when the scheduler has no such job.
  int job_state(const std::string& id) const;
  // Waits until no job is left; false when they do not finish.
  bool wait_until_idle();
  // The scheduler's error log, to show when something failed.
  std::string log() const;

 private:
  run_result client(const std::string& program, std::vector<std::string> args) const {
    return run_client(program, std::move(args));
  }

  temp_dir dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace qvtest
