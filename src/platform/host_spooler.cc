// SPDX-License-Identifier: Apache-2.0
// The resident background PRINT is the system print spooler (CUPS). The
// spooler is asked once, on first use, whether it has a default destination
// and which device that destination prints to; the answer is then shown as
// interrupt vectors and a resident program's command tail in memory.
//
// The spooler's client library is loaded only for that question, and only
// in a child process made for it: the program itself never links or loads
// it, and the child is given one deadline for the whole question, whatever
// the spooler does (refuses, never answers, answers a byte at a time), after
// which it is ended. No library, no answer in time: no default destination.
#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host_internal.h"
#include "platform/resident_print.h"

namespace qv::host {

namespace {

constexpr int connect_ms = 1000;  // a refused connection fails at once
constexpr double answer_seconds = 1.0;

// The functions of the client library the question needs, found by name.
struct client_library {
  decltype(&cupsSetPasswordCB2) set_password_cb;
  decltype(&cupsServer) server;
  decltype(&ippPort) port;
  decltype(&cupsEncryption) encryption;
  decltype(&httpConnect2) connect;
  decltype(&httpSetTimeout) set_timeout;
  decltype(&httpClose) close;
  decltype(&cupsGetNamedDest) get_named_dest;
  decltype(&cupsFreeDests) free_dests;
  decltype(&cupsGetOption) get_option;
  decltype(&httpAssembleURIf) assemble_uri;
  decltype(&cupsUser) user;
  decltype(&ippNewRequest) new_request;
  decltype(&ippAddString) add_string;
  decltype(&cupsDoRequest) do_request;
  decltype(&ippFindAttribute) find_attribute;
  decltype(&ippGetString) get_string;
  decltype(&ippDelete) ipp_delete;
};

template <typename F>
bool find(void* library, const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(library, name));
  return *f != nullptr;
}

// Loads `soname` and finds every function; false when any is missing.
bool load(const char* soname, client_library* c) {
  void* l = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!l) return false;
  return find(l, "cupsSetPasswordCB2", &c->set_password_cb) && find(l, "cupsServer", &c->server) &&
         find(l, "ippPort", &c->port) && find(l, "cupsEncryption", &c->encryption) &&
         find(l, "httpConnect2", &c->connect) && find(l, "httpSetTimeout", &c->set_timeout) &&
         find(l, "httpClose", &c->close) && find(l, "cupsGetNamedDest", &c->get_named_dest) &&
         find(l, "cupsFreeDests", &c->free_dests) && find(l, "cupsGetOption", &c->get_option) &&
         find(l, "httpAssembleURIf", &c->assemble_uri) && find(l, "cupsUser", &c->user) &&
         find(l, "ippNewRequest", &c->new_request) && find(l, "ippAddString", &c->add_string) &&
         find(l, "cupsDoRequest", &c->do_request) &&
         find(l, "ippFindAttribute", &c->find_attribute) &&
         find(l, "ippGetString", &c->get_string) && find(l, "ippDelete", &c->ipp_delete);
}

int give_up(http_t*, void*) { return 0; }
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

bool has_scheme(const char* uri, const char* scheme) {
  return strncasecmp(uri, scheme, std::strlen(scheme)) == 0;
}

// The device URI of `dest`; empty when the spooler does not tell it.
std::string device_uri_of(const client_library& c, http_t* http, const cups_dest_t* dest) {
  char uri[HTTP_MAX_URI];
  if (const char* given = c.get_option("printer-uri-supported", dest->num_options, dest->options)) {
    std::snprintf(uri, sizeof uri, "%s", given);
  } else {
    c.assemble_uri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", c.port(),
                   "/printers/%s", dest->name);
  }
  ipp_t* request = c.new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
  c.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  c.add_string(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.user());
  c.add_string(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "device-uri");
  ipp_t* response = c.do_request(http, request, "/");
  std::string device;
  if (ipp_attribute_t* a = c.find_attribute(response, "device-uri", IPP_TAG_URI)) {
    if (const char* text = c.get_string(a, 0, nullptr)) device = text;
  }
  c.ipp_delete(response);
  return device;
}

// The answer the child gives: "D" and the device URI of the default
// destination, then a line end; nothing when there is none.
void ask_spooler(const char* soname, int answer_fd) {
  client_library c;
  if (!load(soname, &c)) return;
  // Asks the spooler named by CUPS_SERVER (or the client configuration)
  // for the default destination (LPDEST, PRINTER, lpoptions, else the
  // server's); no password is ever asked for.
  c.set_password_cb(no_password, nullptr);
  http_t* http =
      c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, connect_ms, nullptr);
  if (!http) return;
  c.set_timeout(http, answer_seconds, give_up, nullptr);
  if (cups_dest_t* dest = c.get_named_dest(http, nullptr, nullptr)) {
    const std::string answer = "D" + device_uri_of(c, http, dest) + "\n";
    c.free_dests(1, dest);
    // One write of at most PIPE_BUF bytes arrives whole or not at all.
    if (answer.size() <= PIPE_BUF) {
      const ssize_t sent = ::write(answer_fd, answer.data(), answer.size());
      static_cast<void>(sent);  // a parent that stopped waiting needs no answer
    }
  }
  c.close(http);
}

int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

spooler_view& probed_view(void* ctx) {
  spooler_view& view = as_context(ctx).spooler;
  if (!view.probed) probe_spooler(spooler_library, probe_deadline_ms, &view);
  return view;
}

}  // namespace

void probe_spooler(const char* soname, int deadline_ms, spooler_view* view) {
  view->probed = true;
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return;
  const int64_t deadline = now_ms() + deadline_ms;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return;
  }
  if (child == 0) {
    // The child ends with this program, and never runs its exit handlers.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    ::close(answer[0]);
    ask_spooler(soname, answer[1]);
    _exit(0);
  }
  ::close(answer[1]);
  std::string got;
  for (;;) {
    const int64_t left = deadline - now_ms();
    if (left <= 0) break;
    pollfd p{answer[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[512];
    const ssize_t n = ::read(answer[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  ::close(answer[0]);
  // Ended whether it has finished or not: nothing it does can outlast the
  // deadline.
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (got.size() >= 2 && got[0] == 'D' && got.back() == '\n') {
    got.pop_back();
    describe_device(got.c_str() + 1, view);
  }
}

void describe_device(const char* device_uri, spooler_view* view) {
  const char* device = "PRN";
  if (has_scheme(device_uri, "parallel:")) device = "LPT1";
  if (has_scheme(device_uri, "serial:")) device = "COM1";
  char text[tail_area_size];
  const int n = std::snprintf(text, sizeof text, " /D:%s", device);
  std::memset(view->tail_area, 0, sizeof view->tail_area);
  view->tail_area[0] = static_cast<uint8_t>(n);
  std::memcpy(view->tail_area + 1, text, static_cast<size_t>(n));
  view->tail_area[1 + n] = '\r';
  view->ready = true;
}

// Without a destination every vector lies in its own segment, well above
// where a resident program would be.
uint16_t view_segment(const spooler_view& view, uint8_t vector) {
  if (view.ready && (vector == idle_vector || vector == multiplex_vector)) {
    return spooler_segment;
  }
  return static_cast<uint16_t>(0xF000 | vector);
}

void view_read(const spooler_view& view, uint16_t segment, uint16_t offset, uint8_t* dst,
               size_t count) {
  const uint64_t area = uint64_t{spooler_psp} * 16 + command_tail_offset;
  const uint64_t start = uint64_t{segment} * 16 + offset;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t at = start + i;
    dst[i] = view.ready && at >= area && at < area + tail_area_size ? view.tail_area[at - area] : 0;
  }
}

uint16_t vector_segment(void* ctx, uint8_t vector) {
  return view_segment(probed_view(ctx), vector);
}

void far_read(void* ctx, uint16_t segment, uint16_t offset, uint8_t* dst, size_t count) {
  view_read(probed_view(ctx), segment, offset, dst, count);
}

}  // namespace qv::host
