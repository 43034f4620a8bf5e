// SPDX-License-Identifier: Apache-2.0
// The printer application as a user runs it, for end-to-end tests: a server
// with its state, spool, socket and log in one temporary directory, on a
// free loopback port, started and stopped by its process id; its own
// sub-commands run against it; IPP requests sent to it with libcups.
#pragma once

#include <cups/cups.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace qvtest {

class app_server {
 public:
  // A server in `dir` (kept by the caller, so that a restart finds the
  // state), its file: devices inside `dir`, with `options` (-o name=value
  // each) besides. ok() tells whether it answers.
  explicit app_server(const std::string& dir, const std::vector<std::string>& options = {});
  ~app_server();
  app_server(const app_server&) = delete;
  app_server& operator=(const app_server&) = delete;

  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  // Stops it by its process id and waits (bounded) until it has ended;
  // true when it then exited with status 0 (no crash, no sanitizer report).
  bool stop();
  // Ends it as a crash would (SIGKILL), at once, and waits for it.
  void kill_now();
  // Waits up to `seconds` for it to end by itself; true when it then
  // exited with status 0.
  bool ended_within(int seconds);

  // Runs a sub-command of the application against this server, bounded;
  // as the user nobody when `as_nobody` is set, with `extra_env` (NAME=value
  // each) beside the server's environment.
  run_result app(std::vector<std::string> args, bool as_nobody = false,
                 const std::vector<std::string>& extra_env = {}) const;
  // The folder of the file:// device add_file_printer gives `printer`, in
  // the server's directory: each of its jobs lands there as JOBNAME.prn.
  std::string device_dir(const std::string& printer) const { return dir_ + "/" + printer; }
  // Adds `printer` with `driver` on a file:// device of its own,
  // device_dir(printer), made here; the sub-command's result.
  run_result add_file_printer(const std::string& printer, const std::string& driver) const;
  // The server's local socket.
  std::string socket_path() const;
  // The printer's IPP URI.
  std::string printer_uri(const std::string& printer) const;
  // The server's log, to show when something failed.
  std::string log() const;

 private:
  // One try at starting the server on a newly chosen port; pid_ stays -1
  // when it did not come up.
  void start(const std::vector<std::string>& options);
  std::vector<std::string> env() const;

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// An attribute's values in IPP's text form, joined by commas, whole however
// long; "" for none (nullptr).
std::string attribute_text_of(ipp_attribute_t* attribute);
// A connection to the server over TCP on the loopback, nullptr when none
// can be had; the caller closes it (httpClose).
http_t* connect_to(const app_server& server);
// The printer's IPP resource, /ipp/print/PRINTER.
std::string resource_of(const std::string& printer);
// A request of `op` to the printer's URI; `user` names the requesting user
// when it is not null.
ipp_t* printer_request(ipp_op_t op, const app_server& server, const std::string& printer,
                       const char* user = nullptr);

// One job's outcome as the server reports it.
struct job_outcome {
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;  // of the Print-Job request
  int id = 0;
  ipp_jstate_t state = IPP_JSTATE_PENDING;  // once it has ended, or the last seen
  std::string message;                      // job-state-message
  std::string reasons;  // job-state-reasons, joined by commas, as the last answer gave them
  time_t created = 0;
  time_t processed = 0;
};

// Extra attributes of a Print-Job request.
struct job_attribute {
  std::string name;
  std::string value;
  bool integer;
};

// Sends a Print-Job request as `user`; the job's id in the outcome when
// accepted.
job_outcome print_job(const app_server& server, const std::string& printer,
                      const std::string& document, const std::string& format,
                      const std::string& job_name, const std::vector<job_attribute>& attributes,
                      const char* user = "tester");
// The same on a connection the caller keeps (one client sending many).
job_outcome print_job_on(http_t* http, const app_server& server, const std::string& printer,
                         const std::string& document, const std::string& format,
                         const std::string& job_name, const std::vector<job_attribute>& attributes,
                         const char* user = "tester");
// Waits (bounded) until the job has ended and fills in its state and times.
void wait_for_job(const app_server& server, const std::string& printer, job_outcome* job);
// Fills in the job's state, message and times as they are now.
void job_state_now(const app_server& server, const std::string& printer, job_outcome* job);
// A page of the web interface as the server answers it.
struct web_answer {
  http_status_t status = HTTP_STATUS_ERROR;
  std::string body;
};
web_answer web_get(const app_server& server, const std::string& path);
// The answer to the request just sent on `http`: its status, past any
// 100 Continue, and its whole body.
web_answer web_answer_on(http_t* http);
// The body of a page of the web interface, "" when it cannot be had.
std::string web_page(const app_server& server, const std::string& path);
// The printer's printer-state-reasons, joined by commas.
std::string state_reasons(const app_server& server, const std::string& printer);
// The values of one printer attribute as IPP's text form gives them,
// joined by commas (attribute_text_of; "" when the printer has none).
std::string printer_attribute(const app_server& server, const std::string& printer,
                              const std::string& name);
// One attribute of an answer: its name, number of values and text form.
struct attribute_text {
  std::string name;
  int count;
  std::string text;
};
// Every attribute of the printer group of a Get-Printer-Attributes answer
// that asks for them all, in the answer's order.
std::vector<attribute_text> all_printer_attributes(const app_server& server,
                                                   const std::string& printer);
// The state of every job the printer has had.
std::vector<ipp_jstate_t> job_states(const app_server& server, const std::string& printer);
// Sets one integer or keyword default of the printer; the request's status.
// Over the local socket (as the test's own user), or over TCP.
ipp_status_t set_default(const app_server& server, const std::string& printer,
                         const job_attribute& attribute, bool over_tcp = false);
// A request `op` for the job (none when `job_id` is 0: a request for the
// printer) by `user` (its requesting-user-name) over TCP; the status, and
// cupsLastErrorString() the message.
ipp_status_t job_request(const app_server& server, const std::string& printer, int job_id,
                         ipp_op_t op, const char* user);
// The same on a connection the caller keeps.
ipp_status_t job_request_on(http_t* http, const app_server& server, const std::string& printer,
                            int job_id, ipp_op_t op, const char* user);
// Cancels a job over TCP as the user tester, who prints the tests' jobs;
// the request's status.
ipp_status_t cancel_job(const app_server& server, const std::string& printer, int job_id);
// Releases a held job over TCP; the request's status.
ipp_status_t release_job(const app_server& server, const std::string& printer, int job_id);

}  // namespace qvtest
