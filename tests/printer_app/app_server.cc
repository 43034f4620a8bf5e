// SPDX-License-Identifier: Apache-2.0
#include "app_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

// Runs a printer application as a child process and talks to it as a client would. The constructor
// picks a loopback port, spawns the server and polls until it is up; pid_ above 0 then marks a
// child not yet reaped, and the calls that reap it set pid_ back to -1. The free functions open a
// connection with connect_to, build a request with printer_request and copy what they need out of
// the answer before freeing it. print_job returns an id that wait_for_job and job_request take
// further. Helpers ending in _on leave the connection open for their caller.
extern char** environ;

namespace qvtest {

namespace {

using namespace std::chrono_literals;

// A loopback port nothing listens on now.
int free_port() {
  // Binding with port 0 lets the kernel choose an unused port, and getsockname reads the choice
  // back. The socket is closed before returning so that the server can bind the same number. The
  // result is 0 when either call fails.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A connection shows that something listens on the port, not which process it is, so start() also
// looks for the port in the server's own log.
bool answers(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

}  // namespace

// A result counts as whole only when n + 1 is below the buffer size: 4094 bytes in 4096 are
// returned, while 4095 are written again into 8192 even though they would just fit with their
// terminator.
std::string attribute_text_of(ipp_attribute_t* attribute) {
  // Written again into twice the room while it fills what it has.
  std::string text(4096, '\0');
  for (;;) {
    const size_t n = ippAttributeString(attribute, text.data(), text.size());
    if (n + 1 < text.size()) {
      text.resize(n);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The connection attempt is bounded at 10000 ms, so a server that hangs cannot block a test here
// for longer.
http_t* connect_to(const app_server& server) {
  return httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 10000,
                      nullptr);
}

std::string resource_of(const std::string& printer) { return "/ipp/print/" + printer; }

// printer-uri goes in right after the charset and language that ippNewRequest adds, the order IPP
// asks for. The caller owns the request: cupsDoRequest frees it, cupsSendRequest does not.
ipp_t* printer_request(ipp_op_t op, const app_server& server, const std::string& printer,
                       const char* user) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               server.printer_uri(printer).c_str());
  if (user)
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user);
  return request;
}

// Nothing is thrown when all five tries fail; pid_ is then still -1 and ok() is false.
app_server::app_server(const std::string& dir, const std::vector<std::string>& options)
    : dir_(dir) {
  // A port free when it is chosen may be taken by another test's server
  // before this one listens on it; that server then answers in its place.
  // So the server is ready only when its own log says it listens on the
  // port, and one that could not listen is started again on another.
  for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) start(options);
}

void app_server::start(const std::vector<std::string>& options) {
  port_ = free_port();
  std::vector<std::string> args = {QV_PRINTER_APP, "server",
                                   "-o",           "server-port=" + std::to_string(port_),
                                   "-o",           "listen-hostname=127.0.0.1",
                                   "-o",           "log-level=debug",
                                   "-o",           "file-device-dir=" + dir_,
                                   "-o",           "device-discovery=local",
                                   "-o",           "log-file=" + dir_ + "/server.log"};
  // Each option needs an -o of its own, and these follow the fixed ones.
  for (const std::string& o : options) {
    args.push_back("-o");
    args.push_back(o);
  }
  // The pointers lead into the strings of args, so args must neither change nor go out of scope
  // before posix_spawn returns. The null pointer ends the list, as exec requires.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The strings are held in a local for the same reason: envp only points into them. The child
  // gets this list as its whole environment and inherits nothing from the test.
  std::vector<std::string> e = env();
  std::vector<char*> envp;
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Appending keeps the output of earlier tries and of earlier servers in the same directory. The
  // open must come before the dup2, which makes stderr share the file now on descriptor 1.
  posix_spawn_file_actions_addopen(&fa, 1, (dir_ + "/server.out").c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid;
  // posix_spawn returns the error number itself, and pid has a value only when that is 0.
  const int rc = posix_spawn(&pid, QV_PRINTER_APP, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return;
  // Set before the wait below, so that stop() can end a server that never gets ready.
  pid_ = pid;
  // The closing quote belongs to the match: without it, port 4321 would also be found in a line
  // about port 43210.
  const std::string listening =
      "Listening for connections on '127.0.0.1:" + std::to_string(port_) + "'";
  for (int i = 0; i < 100; ++i) {  // ten seconds at most
    if (read_file(dir_ + "/server.log").find(listening) != std::string::npos && answers(port_))
      return;
    int status;
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended. That call
    // also reaps it, after which the number may go to another process, so pid_ must be cleared
    // before anything can signal it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(100ms);
  }
  // Not ready after 100 polls of 100 ms. stop() clears pid_, which lets the constructor's loop try
  // again on a new port.
  stop();
}

app_server::~app_server() { stop(); }

// A server that has already been reaped gives false, so a second call, such as the destructor's
// after an explicit stop, does nothing. The result is taken before kill_now, which returns at once
// when ended_within has reaped the child.
bool app_server::stop() {
  if (pid_ <= 0) return false;
  kill(pid_, SIGTERM);
  const bool clean = ended_within(10);
  kill_now();  // still there after ten seconds
  return clean;
}

// SIGKILL cannot be caught or ignored, so the wait without a limit does end. Reaping also leaves
// no zombie behind.
void app_server::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Polls ten times a second, so 10 seconds make 100 polls. With 0 seconds the loop does not run and
// the result is false even if the server has just ended. On a timeout pid_ is kept, so the server
// can still be killed.
bool app_server::ended_within(int seconds) {
  if (pid_ <= 0) return false;
  for (int i = 0; i < seconds * 10; ++i) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A server ended by a signal fails WIFEXITED and so counts as not clean, as does a nonzero
      // exit status.
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// The state, spool and socket of the server and its sub-commands all lie
// in the test's directory: PAPPL puts them in SNAP_COMMON (as root) or
// under TMPDIR and XDG_CONFIG_HOME (as a user).
std::vector<std::string> app_server::env() const {
  // The fixed TZ and LANG keep times and messages the same whatever the machine's own settings
  // are.
  std::vector<std::string> e = {
      "SNAP_COMMON=" + dir_, "TMPDIR=" + dir_, "XDG_CONFIG_HOME=" + dir_, "HOME=" + dir_, "TZ=UTC",
      "PATH=/usr/bin:/bin", "LANG=C",
      // Leaks of PAPPL 1.3 itself, each named with its reason in the file.
      "LSAN_OPTIONS=suppressions=" QV_SOURCE_DIR "/tests/printer_app/lsan.supp"};
  return e;
}

run_result app_server::app(std::vector<std::string> args, bool as_nobody,
                           const std::vector<std::string>& extra_env) const {
  run_options o;
  // timeout ends a sub-command that runs beyond 30 seconds and then exits with 124 itself, so that
  // status does not come from the application.
  o.program = "/usr/bin/timeout";
  o.args = {"30", QV_PRINTER_APP};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.env = env();
  // Added before the rewriting below, so a HOME or TMPDIR passed in extra_env is replaced as well
  // when as_nobody is set.
  o.env.insert(o.env.end(), extra_env.begin(), extra_env.end());
  o.cwd = dir_;
  if (as_nobody) {
    // Its own directory for anything it makes (a server of its own).
    for (std::string& e : o.env) {
      // rfind with position 0 tests for a prefix. HOME=/tmp/t keeps its first five characters,
      // HOME=, and becomes HOME=/nonexistent. SNAP_COMMON is left as it is.
      if (e.rfind("TMPDIR=", 0) == 0 || e.rfind("HOME=", 0) == 0 ||
          e.rfind("XDG_CONFIG_HOME=", 0) == 0)
        e = e.substr(0, e.find('=') + 1) + "/nonexistent";
    }
    // The working directory moves too, to one that any user can enter.
    o.cwd = "/";
    o = as_other_user(o);
  }
  return run_program(o);
}

run_result app_server::add_file_printer(const std::string& printer,
                                        const std::string& driver) const {
  const std::string device = device_dir(printer);
  mkdir(device.c_str(), 0755);
  return app({"add", "-d", printer, "-m", driver, "-v", "file://" + device});
}

// Root's socket has no number in its name; user 1000 gets quivan-printer-app1000.sock. The uid is
// that of the test process, which the spawned server shares.
std::string app_server::socket_path() const {
  if (getuid() == 0) return dir_ + "/quivan-printer-app.sock";
  return dir_ + "/quivan-printer-app" + std::to_string(getuid()) + ".sock";
}

std::string app_server::printer_uri(const std::string& printer) const {
  return "ipp://127.0.0.1:" + std::to_string(port_) + resource_of(printer);
}

std::string app_server::log() const {
  return read_file(dir_ + "/server.out") + read_file(dir_ + "/server.log");
}

namespace {

// A null response or a missing attribute ends up as "", since ippFindAttribute gives nullptr for
// both.
std::string reasons_of(ipp_t* response) {
  return attribute_text_of(ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD));
}

}  // namespace

job_outcome print_job(const app_server& server, const std::string& printer,
                      const std::string& document, const std::string& format,
                      const std::string& job_name, const std::vector<job_attribute>& attributes,
                      const char* user) {
  http_t* http = connect_to(server);
  // Without a connection the outcome keeps its defaults: an internal error as status and 0 as id.
  if (!http) return job_outcome{};
  const job_outcome job =
      print_job_on(http, server, printer, document, format, job_name, attributes, user);
  httpClose(http);
  return job;
}

job_outcome print_job_on(http_t* http, const app_server& server, const std::string& printer,
                         const std::string& document, const std::string& format,
                         const std::string& job_name, const std::vector<job_attribute>& attributes,
                         const char* user) {
  job_outcome job;
  ipp_t* request = printer_request(IPP_OP_PRINT_JOB, server, printer, user);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job_name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               format.c_str());
  // Job attributes come after the last operation attribute, because IPP sends each group in one
  // piece. An integer value that is not a number is sent as 0 by atoi.
  for (const job_attribute& a : attributes) {
    if (a.integer)
      ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, a.name.c_str(),
                    std::atoi(a.value.c_str()));
    else
      ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, a.name.c_str(), nullptr, a.value.c_str());
  }
  const std::string resource = resource_of(printer);
  // The length covers the IPP message and the document together. A status other than CONTINUE from
  // either call means the body was not taken, and no response is read.
  if (cupsSendRequest(http, request, resource.c_str(), ippLength(request) + document.size()) ==
          HTTP_STATUS_CONTINUE &&
      cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE) {
    ipp_t* response = cupsGetResponse(http, resource.c_str());
    // cupsLastError holds the result of the latest request on this thread, so it is read before
    // another one can replace it.
    job.status = cupsLastError();
    // A refused job has no job-id, and ippGetInteger gives 0 for a missing attribute.
    job.id = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
    job.reasons = reasons_of(response);
    ippDelete(response);
  } else {
    job.status = cupsLastError();
  }
  // cupsSendRequest leaves the request to its caller, unlike cupsDoRequest in the functions below.
  ippDelete(request);
  return job;
}

namespace {

void read_job_state(http_t* http, const app_server& server, const std::string& printer,
                    job_outcome* job) {
  ipp_t* request = printer_request(IPP_OP_GET_JOB_ATTRIBUTES, server, printer);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job->id);
  ipp_t* response = cupsDoRequest(http, request, resource_of(printer).c_str());
  // Without an answer the state becomes 0, which is below every real job state, so wait_for_job
  // takes it as not ended and asks again.
  job->state = static_cast<ipp_jstate_t>(
      ippGetInteger(ippFindAttribute(response, "job-state", IPP_TAG_ENUM), 0));
  // The text belongs to the response and must be copied before ippDelete.
  const char* message =
      ippGetString(ippFindAttribute(response, "job-state-message", IPP_TAG_TEXT), 0, nullptr);
  job->message = message ? message : "";
  job->reasons = reasons_of(response);
  // A time the answer does not give as a date leaves the field as it was; a job that has not
  // started has no processing time yet.
  if (ipp_attribute_t* a = ippFindAttribute(response, "date-time-at-creation", IPP_TAG_DATE))
    job->created = ippDateToTime(ippGetDate(a, 0));
  if (ipp_attribute_t* a = ippFindAttribute(response, "date-time-at-processing", IPP_TAG_DATE))
    job->processed = ippDateToTime(ippGetDate(a, 0));
  ippDelete(response);
}

}  // namespace

void job_state_now(const app_server& server, const std::string& printer, job_outcome* job) {
  // One fresh connection for a single query; when there is none, the job is left untouched.
  http_t* http = connect_to(server);
  if (!http) return;
  read_job_state(http, server, printer, job);
  httpClose(http);
}

void wait_for_job(const app_server& server, const std::string& printer, job_outcome* job) {
  http_t* http = connect_to(server);
  if (!http) return;
  for (int i = 0; i < 300; ++i) {  // thirty seconds at most
    read_job_state(http, server, printer, job);
    // Canceled, aborted and completed are 7, 8 and 9, the highest job states. Pending, held,
    // processing and stopped, 3 to 6, keep the loop going. After the last try the job keeps the
    // state last seen, so callers must check it.
    if (job->state >= IPP_JSTATE_CANCELED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  httpClose(http);
}

web_answer web_get(const app_server& server, const std::string& path) {
  web_answer answer;
  http_t* http = connect_to(server);
  if (!http) return answer;
  // Clearing comes first because it would also wipe the Host field, which HTTP/1.1 requires.
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_HOST, ("127.0.0.1:" + std::to_string(server.port())).c_str());
  if (httpGet(http, path.c_str()) == 0) answer = web_answer_on(http);
  httpClose(http);
  return answer;
}

web_answer web_answer_on(http_t* http) {
  web_answer answer;
  http_status_t status;
  // httpUpdate returns CONTINUE while there are still headers to take in; the loop ends with the
  // final status or an error.
  while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
  }
  answer.status = status;
  char buffer[8192];
  ssize_t n;
  // httpRead2 gives 0 at the end and a negative number on an error, which leaves the part read so
  // far in the body. Reading to the end also readies a kept connection for its next request.
  while ((n = httpRead2(http, buffer, sizeof buffer)) > 0)
    answer.body.append(buffer, static_cast<size_t>(n));
  return answer;
}

std::string web_page(const app_server& server, const std::string& path) {
  const web_answer answer = web_get(server, path);
  // Any other status, a redirect included, gives "" as well.
  return answer.status == HTTP_STATUS_OK ? answer.body : "";
}

std::string state_reasons(const app_server& server, const std::string& printer) {
  return printer_attribute(server, printer, "printer-state-reasons");
}

std::string printer_attribute(const app_server& server, const std::string& printer,
                              const std::string& name) {
  http_t* http = connect_to(server);
  if (!http) return "";
  ipp_t* request = printer_request(IPP_OP_GET_PRINTER_ATTRIBUTES, server, printer);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               name.c_str());
  ipp_t* response = cupsDoRequest(http, request, resource_of(printer).c_str());
  // IPP_TAG_ZERO matches a value of any type, so callers need not know the attribute's syntax.
  std::string text = attribute_text_of(ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO));
  ippDelete(response);
  httpClose(http);
  return text;
}

std::vector<attribute_text> all_printer_attributes(const app_server& server,
                                                   const std::string& printer) {
  std::vector<attribute_text> all;
  http_t* http = connect_to(server);
  if (!http) return all;
  ipp_t* request = printer_request(IPP_OP_GET_PRINTER_ATTRIBUTES, server, printer);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  ipp_t* response = cupsDoRequest(http, request, resource_of(printer).c_str());
  // First and next move a cursor stored in the response itself, so a search in the same response
  // inside this loop would lose the place.
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    // Drops the operation group, such as the charset, and the nameless separators between groups.
    if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !ippGetName(a)) continue;
    all.push_back({ippGetName(a), ippGetCount(a), attribute_text_of(a)});
  }
  ippDelete(response);
  httpClose(http);
  return all;
}

std::vector<ipp_jstate_t> job_states(const app_server& server, const std::string& printer) {
  std::vector<ipp_jstate_t> states;
  http_t* http = connect_to(server);
  if (!http) return states;
  ipp_t* request = printer_request(IPP_OP_GET_JOBS, server, printer);
  // Get-Jobs lists only unfinished jobs unless asked otherwise.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "job-state");
  ipp_t* response = cupsDoRequest(http, request, resource_of(printer).c_str());
  // Each job has its own group with one job-state, so the walk gives one entry for each job. The
  // list is also empty when no answer came.
  for (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM); a;
       a = ippFindNextAttribute(response, "job-state", IPP_TAG_ENUM))
    states.push_back(static_cast<ipp_jstate_t>(ippGetInteger(a, 0)));
  ippDelete(response);
  httpClose(http);
  return states;
}

ipp_status_t set_default(const app_server& server, const std::string& printer,
                         const job_attribute& attribute, bool over_tcp) {
  // For a local socket libcups takes the path in place of the host name, and the port is not used.
  http_t* http = over_tcp ? connect_to(server)
                          : httpConnect2(server.socket_path().c_str(), 0, nullptr, AF_LOCAL,
                                         HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (!http) return IPP_STATUS_ERROR_INTERNAL;
  ipp_t* request = printer_request(IPP_OP_SET_PRINTER_ATTRIBUTES, server, printer, "tester");
  // Callers give the plain name: copies is sent as copies-default.
  const std::string name = attribute.name + "-default";
  if (attribute.integer)
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_INTEGER, name.c_str(),
                  std::atoi(attribute.value.c_str()));
  else
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, name.c_str(), nullptr,
                 attribute.value.c_str());
  // cupsDoRequest frees the request; the answer is dropped, as the status stays available from
  // cupsLastError after the connection is closed.
  ippDelete(cupsDoRequest(http, request, resource_of(printer).c_str()));
  httpClose(http);
  return cupsLastError();
}

ipp_status_t job_request(const app_server& server, const std::string& printer, int job_id,
                         ipp_op_t op, const char* user) {
  http_t* http = connect_to(server);
  if (!http) return IPP_STATUS_ERROR_INTERNAL;
  const ipp_status_t status = job_request_on(http, server, printer, job_id, op, user);
  httpClose(http);
  return status;
}

ipp_status_t job_request_on(http_t* http, const app_server& server, const std::string& printer,
                            int job_id, ipp_op_t op, const char* user) {
  ipp_t* request = printer_request(op, server, printer, user);
  // An operation on the printer itself must not carry a job-id.
  if (job_id > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippDelete(cupsDoRequest(http, request, resource_of(printer).c_str()));
  return cupsLastError();
}

// An id of 0, as a failed print_job leaves it, would send the request without a job-id.
ipp_status_t cancel_job(const app_server& server, const std::string& printer, int job_id) {
  return job_request(server, printer, job_id, IPP_OP_CANCEL_JOB, "tester");
}

ipp_status_t release_job(const app_server& server, const std::string& printer, int job_id) {
  return job_request(server, printer, job_id, IPP_OP_RELEASE_JOB, "tester");
}

}  // namespace qvtest
