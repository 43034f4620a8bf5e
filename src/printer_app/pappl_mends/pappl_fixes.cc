// SPDX-License-Identifier: Apache-2.0
#include "printer_app/pappl_mends/pappl_fixes.h"

#include <dlfcn.h>
#include <pappl/pappl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "printer_app/access/admin_access.h"
#include "printer_app/system/attribute_fidelity.h"
#include "printer_app/devices/device_claims.h"
#include "printer_app/devices/device_reach.h"
#include "printer_app/devices/device_rules.h"
#include "printer_app/system/drivers.h"
#include "printer_app/devices/file_device.h"
#include "printer_app/options/job_options.h"
#include "printer_app/system/job_start_gate.h"
#include "printer_app/system/lock_order.h"
#include "printer_app/system/message_search.h"
#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/system/spool_space.h"
#include "printer_app/system/system.h"
#include "printer_app/system/unoffered_attributes.h"
#include "printer_app/system/whole_state.h"
#include "printer_app/pappl_mends/wrapped_functions.h"

using qv::printer_app::next_definition;

// PAPPL 1.3's own, exported though private: starts the printer's next
// pending job, if any and the printer is free.
extern "C" void _papplPrinterCheckJobs(pappl_printer_t* printer);

namespace {

// Every search of a message in the process (message_search.h).
// Never destroyed: every thread searches, also while the process exits.
qv::printer_app::message_searches& searches() {
  static qv::printer_app::message_searches* s = new qv::printer_app::message_searches;
  return *s;
}

bool is_mime_type(ipp_tag_t value_tag) {
  return (value_tag & ~IPP_TAG_CUPS_CONST) == IPP_TAG_MIMETYPE;
}

// --- Room in the spool for jobs' documents (spool_space.h) -----------------
//
// PAPPL 1.3 copies a job's document from the client (httpRead2) into a file
// it opens in the spool (papplJobOpenFile), for as long as the client
// sends. While a thread copies one, it knows the file, and before every
// 64 KiB it reads the file system's room is checked: without room the read
// fails, PAPPL removes the file and aborts the job, and the answer and the
// job say why.

constexpr uint64_t room_check_every = 64 * 1024;

struct document_copy {
  int fd = -1;                            // the document's file, once opened
  uint64_t unchecked = room_check_every;  // read since the last check: the first read is checked
  bool refused = false;
};

thread_local document_copy* copying = nullptr;

// A job refused on this thread because its printer holds as many jobs as
// it takes (system.h): PAPPL 1.3 answers "Currently printing another job.".
thread_local bool printer_full = false;

// --- One job thread at a time for each printer ------------------------------
//
// PAPPL 1.3 starts a job's thread from whichever thread queued a job or
// ended one, and reads whether the printer is busy without its lock: two
// clients that queue jobs at once can each start a thread for the same
// pending job, or for two jobs of one printer, and a job started while the
// last one ends is handed the device that ending then closes. PAPPL logs
// "Starting job %d." just before it makes the thread; the thread made
// next on that thread is wrapped: it waits until the printer's last job
// thread has ended, and leaves at once when its job already has a thread.

struct job_key {
  int printer;
  int job;
  bool operator<(const job_key& o) const {
    return printer != o.printer ? printer < o.printer : job < o.job;
  }
};

struct job_threads {
  std::mutex lock;
  std::condition_variable ended;
  std::set<int> busy;         // printers with a job thread running
  std::set<job_key> started;  // jobs that have had a thread; the oldest dropped
};

// Never destroyed: a job's or a client's thread may still end while the
// process exits, after the statics' destructors have run.
job_threads& threads() {
  static job_threads* t = new job_threads;
  return *t;
}

constexpr size_t kept_jobs = 65536;

thread_local bool next_thread_runs_a_job = false;

// A thread PAPPL starts, as the wrapper that runs it in its place gets it.
struct thread_start {
  void* (*routine)(void*);
  void* arg;
};

// The start that `data` points to, taken and freed.
thread_start take_start(void* data) {
  const thread_start start = *static_cast<thread_start*>(data);
  delete static_cast<thread_start*>(data);
  return start;
}

void* run_job_thread(void* data) {
  const thread_start start = take_start(data);
  auto* job = static_cast<pappl_job_t*>(start.arg);
  const job_key key{papplPrinterGetID(papplJobGetPrinter(job)), papplJobGetID(job)};
  job_threads& t = threads();
  bool ended = false;
  {
    std::unique_lock<std::mutex> hold(t.lock);
    t.ended.wait(hold, [&] { return t.started.count(key) || !t.busy.count(key.printer); });
    if (t.started.count(key)) return nullptr;  // the job has its thread
    t.started.insert(key);
    while (t.started.size() > kept_jobs) t.started.erase(t.started.begin());
    ended = !qv::printer_app::begin_job_start(job);  // job_start_gate.h
    if (!ended) t.busy.insert(key.printer);
  }
  if (ended) {
    // PAPPL 1.3 would process it all the same: a job cancelled while
    // pending then read aborted ("the job has no file") and was listed
    // twice among the ended. The next one is looked for, as its end would.
    _papplPrinterCheckJobs(papplJobGetPrinter(job));
    return nullptr;
  }
  void* result = start.routine(start.arg);
  qv::printer_app::end_job_start(job);
  {
    std::lock_guard<std::mutex> hold(t.lock);
    t.busy.erase(key.printer);
  }
  t.ended.notify_all();
  return result;
}

// --- No system deleted under a client's feet ---------------------------------
//
// PAPPL 1.3 runs each client on a detached thread and, when the server
// stops, deletes the system without waiting for them: a client that is
// still ending logs through the freed system. Client threads are counted,
// and deleting the system waits (a few seconds at most) until they are gone.

struct client_threads {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
};

client_threads& clients() {
  static client_threads* c = new client_threads;  // never destroyed, as above
  return *c;
}

constexpr auto client_end_wait = std::chrono::seconds(5);

bool runs_a_client(void* (*routine)(void*)) {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(routine), &info) && info.dli_sname &&
         std::strcmp(info.dli_sname, "_papplClientRun") == 0;
}

// The client whose connection this thread serves (PAPPL gives each its
// own thread), or null on any other thread.
thread_local pappl_client_t* this_threads_client = nullptr;

void* run_client_thread(void* data) {
  const thread_start start = take_start(data);
  this_threads_client = static_cast<pappl_client_t*>(start.arg);
  void* result = start.routine(start.arg);
  this_threads_client = nullptr;
  client_threads& c = clients();
  {
    std::lock_guard<std::mutex> hold(c.lock);
    --c.running;
  }
  c.ended.notify_all();
  return result;
}

// PAPPL 1.3's file and socket devices leak on close: a file device whose
// descriptor is -1 (a FIFO, a socket file) keeps its int, and a socket
// device its host name. Their data is laid out as PAPPL 1.3 lays it out:
// the descriptor first, then (for a socket) the host name.
struct socket_data {
  int fd;
  char* host;
};

void forget_leaked_data(pappl_device_t* device, const std::string& uri) {
  void* data = papplDeviceGetData(device);
  if (!data) return;
  if (uri.rfind("file:", 0) == 0 && *static_cast<int*>(data) < 0) {
    std::free(data);
    papplDeviceSetData(device, nullptr);
  } else if (uri.rfind("socket:", 0) == 0) {
    auto* sock = static_cast<socket_data*>(data);
    std::free(sock->host);
    sock->host = nullptr;
  }
}

// The response that _papplPrinterCopyAttributesNoLock fills on this thread,
// null outside it.
thread_local ipp_t* response_being_filled = nullptr;

// uri-security-supported pairs a value with each printer-uri-supported
// value ("tls" for ipps, "none" for ipp). PAPPL 1.3 gives the printer's
// fixed "none,tls" whichever URIs the answer holds, so that a client on
// the loopback, which is given the ipp URI alone, read two securities for
// one URI. Made from the URIs when the answer holds them.
void pair_security_with_uris(ipp_t* response) {
  ipp_attribute_t* uris = ippFindAttribute(response, "printer-uri-supported", IPP_TAG_URI);
  ipp_attribute_t* security = ippFindAttribute(response, "uri-security-supported", IPP_TAG_ZERO);
  if (!uris || !security || ippGetCount(uris) == ippGetCount(security)) return;
  std::vector<const char*> values;
  for (int i = 0; i < ippGetCount(uris); ++i) {
    const char* uri = ippGetString(uris, i, nullptr);
    values.push_back(uri && std::strncmp(uri, "ipps:", 5) == 0 ? "tls" : "none");
  }
  ippDeleteAttribute(response, security);
  ippAddStrings(response, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "uri-security-supported",
                static_cast<int>(values.size()), nullptr, values.data());
}

}  // namespace

namespace qv::printer_app {

bool pappl_fixes_active(char* why, size_t why_size) {
  return wrappers_in_force(wrapped_functions, wrapped_function_count, why, why_size);
}

}  // namespace qv::printer_app

extern "C" {

pappl_device_t* papplDeviceOpen(const char* device_uri, const char* name,
                                pappl_deverror_cb_t err_cb, void* err_data) {
  using fn = pappl_device_t* (*)(const char*, const char*, pappl_deverror_cb_t, void*);
  static const fn real = next_definition<fn>("papplDeviceOpen");
  pappl_device_t* device = real(device_uri, name, err_cb, err_data);
  qv::printer_app::note_device_opened(device, device_uri, name);
  qv::printer_app::note_device_reach(device_uri, device != nullptr);
  return device;
}

void papplDeviceClose(pappl_device_t* device) {
  using fn = void (*)(pappl_device_t*);
  static const fn real = next_definition<fn>("papplDeviceClose");
  std::string uri;
  if (!qv::printer_app::note_device_closing(device, &uri)) return;
  forget_leaked_data(device, uri);
  real(device);
}

http_status_t papplClientIsAuthorized(pappl_client_t* client) {
  using fn = http_status_t (*)(pappl_client_t*);
  static const fn real = next_definition<fn>("papplClientIsAuthorized");
  // Answered here: PAPPL, seeing the refusal, cancels nothing.
  if (qv::printer_app::cancel_own_jobs(client)) return HTTP_STATUS_FORBIDDEN;
  if (!qv::printer_app::local_peer_may_change(client)) return HTTP_STATUS_FORBIDDEN;
  return real(client);
}

// PAPPL 1.3 checks a client's access to a printer and its jobs here (a
// request's job, when its user is not the client's authenticated one, by
// the admin group), and lets every client of the local socket through,
// and every client on TCP without authentication: who may change a job or
// a printer is checked first (admin_access.h).
http_status_t _papplClientIsAuthorizedForGroup(pappl_client_t* client, bool allow_remote,
                                               const char* group, gid_t group_id) {
  using fn = http_status_t (*)(pappl_client_t*, bool, const char*, gid_t);
  static const fn real = next_definition<fn>("_papplClientIsAuthorizedForGroup");
  if (!qv::printer_app::may_make_request(client)) return HTTP_STATUS_FORBIDDEN;
  // PAPPL 1.3 asks a TCP client for a login to print once there is an
  // auth-service; printing stays open (admin_access.h).
  if (allow_remote && qv::printer_app::prints_without_login(client, group))
    return HTTP_STATUS_CONTINUE;
  return real(client, allow_remote, group, group_id);
}

bool papplPrinterSetDriverDefaults(pappl_printer_t* printer, pappl_pr_driver_data_t* data,
                                   int num_vendor, cups_option_t* vendor) {
  using fn = bool (*)(pappl_printer_t*, pappl_pr_driver_data_t*, int, cups_option_t*);
  static const fn real = next_definition<fn>("papplPrinterSetDriverDefaults");
  for (int i = 0; i < num_vendor; ++i) {
    char why[256];
    if (!qv::printer_app::check_option_value(vendor[i].name, vendor[i].value, why, sizeof why)) {
      papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Default refused: %s", why);
      return false;
    }
  }
  return real(printer, data, num_vendor, vendor);
}

ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                               int num_values, const char* language, const char* const* values) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, int, const char*,
                                  const char* const*);
  static const fn real = next_definition<fn>("ippAddStrings");
  // PAPPL 1.3 adds the web interface's languages to the printer's own
  // attributes, not to the answer, at every request for them: the printer
  // gains another copy each time (every later answer holds them all), on
  // a list that other clients' threads read meanwhile. They go to the
  // answer being filled.
  if (response_being_filled && ipp != response_being_filled && name &&
      std::strcmp(name, "printer-strings-languages-supported") == 0)
    ipp = response_being_filled;
  // PAPPL 1.3 lists a job's reasons up to warnings-detected and leaves out
  // the last, job-hold-until-specified: a job held for that alone was
  // given no job-state-reasons (libcups adds no attribute of no values).
  static const char* const held[] = {"job-hold-until-specified"};
  if (num_values == 0 && name && std::strcmp(name, "job-state-reasons") == 0)
    return real(ipp, group, value_tag, name, 1, language, held);
  if (group == IPP_TAG_PRINTER && is_mime_type(value_tag) && name && values &&
      std::strcmp(name, "document-format-supported") == 0) {
    std::vector<const char*> printed;
    for (int i = 0; i < num_values; ++i) {
      if (qv::printer_app::format_printed(values[i])) printed.push_back(values[i]);
    }
    if (!printed.empty())
      return real(ipp, group, value_tag, name, static_cast<int>(printed.size()), language,
                  printed.data());
  }
  return real(ipp, group, value_tag, name, num_values, language, values);
}

ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                              const char* language, const char* value) {
  using fn =
      ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, const char*, const char*);
  static const fn real = next_definition<fn>("ippAddString");
  if (group == IPP_TAG_PRINTER && is_mime_type(value_tag) && name && value &&
      std::strcmp(name, "document-format-preferred") == 0 &&
      !qv::printer_app::format_printed(value))
    value = "text/plain";
  return real(ipp, group, value_tag, name, language, value);
}

// A printer's attributes as an answer gives them (Get-Printer-Attributes,
// exported by PAPPL 1.3 though private). Mended: the languages go to the
// answer (ippAddStrings above); printer-up-time, which PAPPL counts from 0
// in the printer's first second, is at least 1, as its range requires;
// uri-security-supported pairs with the URIs given; nothing the printer
// does not offer (unoffered_attributes.h); a printer whose device does not
// answer is connecting to it, not paused (device_reach.h).
void _papplPrinterCopyAttributesNoLock(pappl_printer_t* printer, pappl_client_t* client,
                                       cups_array_t* ra, const char* format) {
  using fn = void (*)(pappl_printer_t*, pappl_client_t*, cups_array_t*, const char*);
  static const fn real = next_definition<fn>("_papplPrinterCopyAttributesNoLock");
  ipp_t* response = papplClientGetResponse(client);
  response_being_filled = response;
  real(printer, client, ra, format);
  response_being_filled = nullptr;
  if (!response) return;
  ipp_attribute_t* up = ippFindAttribute(response, "printer-up-time", IPP_TAG_INTEGER);
  if (up && ippGetInteger(up, 0) < 1) ippSetInteger(response, &up, 0, 1);
  pair_security_with_uris(response);
  qv::printer_app::leave_out_unoffered(response);
  qv::printer_app::show_device_reach(printer, response);
}

// libcups 2.4 copies a collection by sharing it with the source and
// counting its users in a plain int, and a quick copy's strings point into
// the source. PAPPL copies a printer's attributes on every client's thread
// at once (Get-Printer-Attributes under a read lock that many hold, and
// papplPrinterGetDriverAttributes), and frees its copies there: the count
// went wrong under load, and ippDelete then freed collections still in use
// (a crash). A copy made here shares nothing with its source: its strings
// are copies, and each collection is a copy of its own, member by member.
ipp_attribute_t* ippCopyAttribute(ipp_t* dst, ipp_attribute_t* src, int) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_attribute_t*, int);
  static const fn real = next_definition<fn>("ippCopyAttribute");
  if (!dst || !src || ippGetValueTag(src) != IPP_TAG_BEGIN_COLLECTION) return real(dst, src, 0);
  const int count = ippGetCount(src);
  std::vector<ipp_t*> copies;
  for (int i = 0; i < count; ++i) {
    ipp_t* copy = ippNew();
    // Each member through this function again, nested collections too.
    ippCopyAttributes(copy, ippGetCollection(src, i), 0, nullptr, nullptr);
    copies.push_back(copy);
  }
  ipp_attribute_t* made = ippAddCollections(dst, ippGetGroupTag(src), ippGetName(src), count,
                                            const_cast<const ipp_t**>(copies.data()));
  for (ipp_t* copy : copies) ippDelete(copy);  // `made` holds them now
  return made;
}

// libcups keeps a message's search place in the message, and PAPPL 1.3
// searches printers' and jobs' attributes from many threads at once, and
// saves jobs' attributes to its state while their jobs search them
// (message_search.h): a search could miss what is there (a job printed
// without its options, a client's media refused) and a saved job could
// hold attributes twice or lose some. Every search of the process goes
// through one lock, and a message is written from a copy.
ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t type) {
  static const auto real = next_definition<qv::printer_app::find_function>("ippFindAttribute");
  return qv::printer_app::search_alone(searches(), real, ipp, name, type);
}

ipp_attribute_t* ippFindNextAttribute(ipp_t* ipp, const char* name, ipp_tag_t type) {
  static const auto real = next_definition<qv::printer_app::find_function>("ippFindNextAttribute");
  return qv::printer_app::search_alone(searches(), real, ipp, name, type);
}

ipp_state_t ippWriteFile(int fd, ipp_t* ipp) {
  static const auto real = next_definition<qv::printer_app::write_file_function>("ippWriteFile");
  return qv::printer_app::write_copy(fd, ipp, real);
}

// The document is taken by the application, never by PAPPL's own copy,
// whose refusals take the system's lock under the printer's (lock_order.h).
void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job) {
  document_copy copy;
  copying = &copy;
  qv::printer_app::document_refusal why;
  const bool taken = qv::printer_app::take_document(client, job, &why);
  copying = nullptr;
  if (taken) return;
  if (copy.refused)
    qv::printer_app::refuse_document(client, job, IPP_STATUS_ERROR_REQUEST_ENTITY,
                                     qv::printer_app::spool_refusal);
  else
    qv::printer_app::refuse_document(client, job, why.status, why.message);
}

int papplJobOpenFile(pappl_job_t* job, char* fname, size_t fnamesize, const char* directory,
                     const char* ext, const char* mode) {
  using fn = int (*)(pappl_job_t*, char*, size_t, const char*, const char*, const char*);
  static const fn real = next_definition<fn>("papplJobOpenFile");
  // The state's save writes a job's attributes to a new file, renamed over
  // the old once whole (whole_state.h); PAPPL's mode "n" only names it.
  if (qv::printer_app::state_being_saved() && ext && mode && std::strcmp(ext, "ipp") == 0 &&
      std::strcmp(mode, "w") == 0) {
    real(job, fname, fnamesize, directory, ext, "n");
    return qv::printer_app::open_job_file_while_saving(fname);
  }
  const int fd = real(job, fname, fnamesize, directory, ext, mode);
  if (copying && copying->fd < 0 && fd >= 0 && !ext && mode && mode[0] == 'w') copying->fd = fd;
  return fd;
}

ssize_t httpRead2(http_t* http, char* buffer, size_t length) {
  using fn = ssize_t (*)(http_t*, char*, size_t);
  static const fn real = next_definition<fn>("httpRead2");
  document_copy* copy = copying;
  if (!copy || copy->fd < 0) return real(http, buffer, length);
  if (copy->unchecked >= room_check_every) {
    struct statvfs fs;
    if (fstatvfs(copy->fd, &fs) == 0 && !qv::printer_app::spool_has_room(fs, length)) {
      copy->refused = true;
      copy->fd = -1;  // PAPPL closes it now
      errno = ENOSPC;
      return -1;
    }
    copy->unchecked = 0;
  }
  const ssize_t n = real(http, buffer, length);
  if (n > 0) copy->unchecked += static_cast<uint64_t>(n);
  return n;
}

pappl_job_t* _papplJobCreate(pappl_printer_t* printer, int job_id, const char* username,
                             const char* format, const char* job_name, ipp_t* attrs) {
  using fn = pappl_job_t* (*)(pappl_printer_t*, int, const char*, const char*, const char*, ipp_t*);
  static const fn real = next_definition<fn>("_papplJobCreate");
  printer_full = false;
  // A new job (a saved one comes with its id) asked for on the local
  // socket belongs to the socket's peer: PAPPL 1.3 takes the name the
  // request claims.
  std::string peer;
  if (job_id == 0 && qv::printer_app::local_peer_name(this_threads_client, &peer))
    username = peer.c_str();
  pappl_job_t* job = real(printer, job_id, username, format, job_name, attrs);
  if (!job && printer) {
    const int most = papplPrinterGetMaxActiveJobs(printer);
    printer_full = most > 0 && papplPrinterGetNumberOfActiveJobs(printer) >= most;
  }
  return job;
}

ipp_t* papplClientRespondIPP(pappl_client_t* client, ipp_status_t status, const char* message,
                             ...) {
  using fn = ipp_t* (*)(pappl_client_t*, ipp_status_t, const char*, ...);
  static const fn real = next_definition<fn>("papplClientRespondIPP");
  // The refusal is the first answer after the job was refused.
  const bool full = printer_full;
  printer_full = false;
  if (!message) return real(client, status, nullptr);
  if (status == IPP_STATUS_ERROR_BUSY && full)
    return real(client, status, "%s", qv::printer_app::jobs_refusal);
  char text[1024];
  va_list ap;
  va_start(ap, message);
  std::vsnprintf(text, sizeof text, message, ap);
  va_end(ap);
  return real(client, status, "%s", text);
}

// PAPPL 1.3 answers a cache check ("304 Not Modified") with the body of an
// error page ("304 - Not Modified\n") and Content-Length 19. A 304 has no
// body, so a client reads those bytes as the start of the next answer on the
// connection. The answer is written here with no body: the same fields as
// PAPPL's, and Content-Length 0, which leaves the connection waiting for
// the next request.
bool papplClientRespond(pappl_client_t* client, http_status_t code, const char* content_encoding,
                        const char* type, time_t last_modified, size_t length) {
  using fn = bool (*)(pappl_client_t*, http_status_t, const char*, const char*, time_t, size_t);
  static const fn real = next_definition<fn>("papplClientRespond");
  if (code != HTTP_STATUS_NOT_MODIFIED)
    return real(client, code, content_encoding, type, last_modified, length);
  papplLogClient(client, PAPPL_LOGLEVEL_INFO, "%s", httpStatus(code));
  http_t* http = papplClientGetHTTP(client);
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_SERVER, papplSystemGetServerHeader(papplClientGetSystem(client)));
  if (last_modified) {
    char date[256];
    httpSetField(http, HTTP_FIELD_LAST_MODIFIED,
                 httpGetDateString2(last_modified, date, sizeof date));
  }
  httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, "0");
  return httpWriteResponse(http, code) == 0;
}

// PAPPL 1.3 checks a document's format against an attribute it never fills,
// so that a Print-Job, Send-Document or Validate-Job in a format no driver
// prints is accepted and the job then aborted. After PAPPL's own checks,
// the format the client gave (application/octet-stream when it gave none)
// must be one the printer advertises (document-format-supported, which
// holds what its driver prints); otherwise the request is refused with
// client-error-document-format-not-supported, before any job is made.
// An untyped document that PAPPL types by its first bytes as a format the
// printer does not print (PDF, PostScript) keeps no type, so that it goes
// to the printer as it is, as every other untyped document does.
static bool document_attributes_valid(pappl_client_t* client) {
  using fn = bool (*)(pappl_client_t*);
  static const fn real = next_definition<fn>("_papplJobValidateDocumentAttributes");
  if (!real(client)) return false;
  ipp_t* request = papplClientGetRequest(client);
  pappl_printer_t* printer = papplClientGetPrinter(client);
  if (!request || !printer || ippGetOperation(request) == IPP_OP_CREATE_JOB) return true;
  ipp_attribute_t* attr = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE);
  const char* format = ippGetString(attr, 0, nullptr);
  if (!format) return true;
  // What the printer advertises, from the drivers' own table rather than a
  // copy of its driver attributes: libcups shares a copy's collections with
  // the printer's by a count that is not atomic, so that copies taken and
  // deleted on several threads at once (a request each) corrupt it.
  const qv::printer_family* family =
      qv::printer_app::family_of_driver(papplPrinterGetDriverName(printer));
  const bool advertised = qv::printer_app::family_prints(family, format);
  ipp_attribute_t* detected =
      ippFindAttribute(request, "document-format-detected", IPP_TAG_MIMETYPE);
  if (advertised && detected &&
      !qv::printer_app::family_prints(family, ippGetString(detected, 0, nullptr))) {
    papplLogClient(client, PAPPL_LOGLEVEL_INFO,
                   "The document looks like \"%s\", which this printer does not print; it goes "
                   "to the printer as it is.",
                   ippGetString(detected, 0, nullptr));
    ippDeleteAttribute(request, detected);
  }
  if (advertised) return true;
  papplClientRespondIPP(client, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED,
                        "This printer does not print \"%s\" documents.", format);
  ipp_attribute_t* unsupported = ippCopyAttribute(papplClientGetResponse(client), attr, 0);
  ippSetGroupTag(papplClientGetResponse(client), &unsupported, IPP_TAG_UNSUPPORTED_GROUP);
  return false;
}

// The document's checks above, then the job template's
// (attribute_fidelity.h), which PAPPL's own follow.
bool _papplJobValidateDocumentAttributes(pappl_client_t* client) {
  return qv::printer_app::check_job_template(client, document_attributes_valid(client));
}

// The reason the last device URI checked on this thread was refused.
thread_local char device_refusal[512];

bool papplDeviceIsSupported(const char* uri) {
  using fn = bool (*)(const char*);
  static const fn real = next_definition<fn>("papplDeviceIsSupported");
  if (!qv::printer_app::device_allowed(uri, device_refusal, sizeof device_refusal)) return false;
  device_refusal[0] = '\0';
  // PAPPL takes a file: device only when the file exists and may be
  // written; one that does not exist yet inside file-device-dir is made
  // by its first job (file_device.h).
  char path[PATH_MAX];
  struct stat st;
  if (std::strncmp(uri, "file:", 5) == 0 && !qv::printer_app::file_device_dir().empty() &&
      qv::printer_app::device_uri_path(uri, path, sizeof path) && lstat(path, &st) != 0 &&
      errno == ENOENT)
    return true;
  return real(uri);
}

// PAPPL 1.3's file: device opens its path by name after the application
// checked it, following links: its open is the application's
// (file_device.h), whose data keeps the descriptor first, as PAPPL's
// write and close read it.
void papplDeviceAddScheme(const char* scheme, pappl_devtype_t dtype, pappl_devlist_cb_t list_cb,
                          pappl_devopen_cb_t open_cb, pappl_devclose_cb_t close_cb,
                          pappl_devread_cb_t read_cb, pappl_devwrite_cb_t write_cb,
                          pappl_devstatus_cb_t status_cb, pappl_devid_cb_t id_cb) {
  using fn = void (*)(const char*, pappl_devtype_t, pappl_devlist_cb_t, pappl_devopen_cb_t,
                      pappl_devclose_cb_t, pappl_devread_cb_t, pappl_devwrite_cb_t,
                      pappl_devstatus_cb_t, pappl_devid_cb_t);
  static const fn real = next_definition<fn>("papplDeviceAddScheme");
  if (scheme && std::strcmp(scheme, "file") == 0) open_cb = qv::printer_app::open_file_device;
  real(scheme, dtype, list_cb, open_cb, close_cb, read_cb, write_cb, status_cb, id_cb);
}

void papplClientRespondIPPUnsupported(pappl_client_t* client, ipp_attribute_t* attr) {
  using fn = void (*)(pappl_client_t*, ipp_attribute_t*);
  static const fn real = next_definition<fn>("papplClientRespondIPPUnsupported");
  real(client, attr);
  const char* name = ippGetName(attr);
  if (device_refusal[0] && name && std::strstr(name, "device-uri")) {
    papplClientRespondIPP(client, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "%s", device_refusal);
    device_refusal[0] = '\0';
  }
}

// The printer-id that the printer being created on this thread will get:
// PAPPL 1.3 gives its printer-id attribute the id asked for, 0 for a new
// printer, so that the delete sub-command cannot find it until a restart.
thread_local int printer_id_to_be = 0;

std::mutex& creating() {
  static std::mutex* m = new std::mutex;  // never destroyed, as searches()
  return *m;
}

pappl_printer_t* papplPrinterCreate(pappl_system_t* system, int printer_id,
                                    const char* printer_name, const char* driver_name,
                                    const char* device_id, const char* device_uri) {
  using fn = pappl_printer_t* (*)(pappl_system_t*, int, const char*, const char*, const char*,
                                  const char*);
  static const fn real = next_definition<fn>("papplPrinterCreate");
  std::lock_guard<std::mutex> one_at_a_time(creating());
  printer_id_to_be = printer_id ? printer_id : papplSystemGetNextPrinterID(system);
  pappl_printer_t* printer =
      real(system, printer_id, printer_name, driver_name, device_id, device_uri);
  printer_id_to_be = 0;
  return printer;
}

// PAPPL 1.3 makes jpeg-k-octets-supported from job-k-octets-supported
// before the printer has it, the first time a printer's driver attributes
// are made: "0-0", no JPEG of any size. Without a size of its own, the
// range is PAPPL's own for a spool of unknown size.
ipp_attribute_t* ippAddRange(ipp_t* ipp, ipp_tag_t group, const char* name, int lower, int upper) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, const char*, int, int);
  static const fn real = next_definition<fn>("ippAddRange");
  if (upper < 1 && group == IPP_TAG_PRINTER && name &&
      std::strcmp(name, "jpeg-k-octets-supported") == 0)
    upper = INT_MAX;
  return real(ipp, group, name, lower, upper);
}

ipp_attribute_t* ippAddInteger(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                               int value) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, int);
  static const fn real = next_definition<fn>("ippAddInteger");
  if (value == 0 && printer_id_to_be && group == IPP_TAG_PRINTER && name &&
      std::strcmp(name, "printer-id") == 0)
    value = printer_id_to_be;
  return real(ipp, group, value_tag, name, value);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*),
                   void* arg) {
  using fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const fn real = next_definition<fn>("pthread_create");
  if (runs_a_client(routine)) {
    client_threads& c = clients();
    auto* start = new thread_start{routine, arg};
    {
      std::lock_guard<std::mutex> hold(c.lock);
      ++c.running;
    }
    const int rc = real(thread, attr, run_client_thread, start);
    if (rc != 0) {
      delete start;
      std::lock_guard<std::mutex> hold(c.lock);
      --c.running;
    }
    return rc;
  }
  if (!next_thread_runs_a_job) return real(thread, attr, routine, arg);
  next_thread_runs_a_job = false;
  auto* start = new thread_start{routine, arg};
  const int rc = real(thread, attr, run_job_thread, start);
  if (rc != 0) delete start;
  return rc;
}

void papplLogPrinter(pappl_printer_t* printer, pappl_loglevel_t level, const char* message, ...) {
  using fn = void (*)(pappl_printer_t*, pappl_loglevel_t, const char*, ...);
  static const fn real = next_definition<fn>("papplLogPrinter");
  if (message && std::strcmp(message, "Starting job %d.") == 0) next_thread_runs_a_job = true;
  char text[8192];
  va_list ap;
  va_start(ap, message);
  std::vsnprintf(text, sizeof text, message ? message : "", ap);
  va_end(ap);
  real(printer, level, "%s", text);
}

void papplSystemDelete(pappl_system_t* system) {
  using fn = void (*)(pappl_system_t*);
  static const fn real = next_definition<fn>("papplSystemDelete");
  client_threads& c = clients();
  {
    std::unique_lock<std::mutex> hold(c.lock);
    if (!c.ended.wait_for(hold, client_end_wait, [&] { return c.running == 0; })) {
      // A client that does not end keeps the system it uses; the process
      // is about to end anyway.
      return;
    }
  }
  real(system);
}

bool papplDeviceList(pappl_devtype_t types, pappl_device_cb_t cb, void* data,
                     pappl_deverror_cb_t err_cb, void* err_data) {
  using fn = bool (*)(pappl_devtype_t, pappl_device_cb_t, void*, pappl_deverror_cb_t, void*);
  static const fn real = next_definition<fn>("papplDeviceList");
  if ((types & PAPPL_DEVTYPE_DNS_SD) && !qv::printer_app::dnssd_daemon_running())
    types = static_cast<pappl_devtype_t>(types & ~PAPPL_DEVTYPE_DNS_SD);
  if (qv::printer_app::local_discovery_only())
    types = static_cast<pappl_devtype_t>(types & PAPPL_DEVTYPE_LOCAL);
  return real(types, cb, data, err_cb, err_data);
}

}  // extern "C"
