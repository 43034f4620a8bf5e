// SPDX-License-Identifier: Apache-2.0
// The web interface's forms on a kept connection: a form is judged by what
// it is, never by the IPP request sent before it on the same connection.
// Without an auth-service no form is taken over TCP, nor through the local
// socket from a user who may not change printers; root's forms through the
// local socket are.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_fixture.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

using fields = std::vector<std::pair<std::string, std::string>>;

// A form field's name or value as a browser sends it (every byte but
// letters and digits as %XX).
std::string encoded(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return out;
}

struct exchange {
  int status = 0;  // the HTTP status, or the IPP status of an IPP request
  std::string body;
};

// One HTTP connection to the server, kept for every request sent on it:
// over TCP, or through the local socket `socket` (the path the server's
// user has, whoever connects) when it is not empty.
class kept_connection {
 public:
  kept_connection(const qvtest::app_server& server, const std::string& socket)
      : server_(server),
        host_(!socket.empty() ? "localhost" : "127.0.0.1:" + std::to_string(server.port())) {
    http_ = !socket.empty() ? httpConnect2(socket.c_str(), 0, nullptr, AF_LOCAL,
                                           HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr)
                            : httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET,
                                           HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
    // The first socket is marked: libcups connects again by itself when
    // the server has closed the connection.
    int priority = first_mark;
    if (http_) setsockopt(httpGetFd(http_), SOL_SOCKET, SO_PRIORITY, &priority, sizeof priority);
  }
  // Whether every request so far went on the first connection.
  bool still_the_first() const {
    int priority = 0;
    socklen_t size = sizeof priority;
    return http_ && getsockopt(httpGetFd(http_), SOL_SOCKET, SO_PRIORITY, &priority, &size) == 0 &&
           priority == first_mark;
  }
  ~kept_connection() { httpClose(http_); }
  kept_connection(const kept_connection&) = delete;
  kept_connection& operator=(const kept_connection&) = delete;
  bool ok() const { return http_ != nullptr; }

  exchange get(const std::string& path) {
    start();
    if (httpGet(http_, path.c_str()) != 0) return {};
    return answer();
  }

  exchange post(const std::string& path, const fields& form) {
    std::string body;
    for (const auto& [name, value] : form)
      body += (body.empty() ? "" : "&") + encoded(name) + "=" + encoded(value);
    start();
    httpSetField(http_, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
    httpSetLength(http_, body.size());
    if (httpPost(http_, path.c_str()) != 0 ||
        httpWrite2(http_, body.data(), body.size()) != static_cast<ssize_t>(body.size()))
      return {};
    return answer();
  }

  // A Get-Printer-Attributes of the printer: the IPP request that leaves
  // its operation on the connection.
  exchange printer_attributes(const std::string& printer) {
    ipp_t* request = qvtest::printer_request(IPP_OP_GET_PRINTER_ATTRIBUTES, server_, printer);
    ippDelete(cupsDoRequest(http_, request, qvtest::resource_of(printer).c_str()));
    return {cupsLastError(), ""};
  }

 private:
  void start() {
    httpClearFields(http_);
    httpSetField(http_, HTTP_FIELD_HOST, host_.c_str());
  }
  exchange answer() {
    qvtest::web_answer a = qvtest::web_answer_on(http_);
    return {a.status, std::move(a.body)};
  }

  static constexpr int first_mark = 5;
  const qvtest::app_server& server_;
  std::string host_;
  http_t* http_ = nullptr;
};

// The form's session token in a page of the web interface, "" when none.
std::string session_of(const std::string& page) {
  const std::string mark = "name=\"session\" value=\"";
  const size_t at = page.find(mark);
  if (at == std::string::npos) return "";
  const size_t from = at + mark.size();
  return page.substr(from, page.find('"', from) - from);
}

// A form of the web interface that changes something, as a browser posts it.
struct web_form {
  const char* name;
  const char* path;
  fields values;
};

const web_form changing_forms[] = {
    {"system configuration", "/config", {{"location", "Taken"}, {"organization", "Taken Inc."}}},
    {"add printer",
     "/addprinter",
     {{"printer_name", "taken"},
      {"driver_name", "quivan_epson"},
      {"device_uri", "socket://127.0.0.1:9"}}},
    {"delete printer", "/lx300/delete", {}},
    {"media", "/lx300/media", {{"ready0-size", "iso_a4_210x297mm"}, {"ready0-type", "stationery"}}},
    {"printing defaults", "/lx300/printing", {{"quivan-body-lines", "20"}}},
    {"cancel all jobs", "/lx300/cancelall", {}},
    {"print test page", "/lx300/", {{"action", "print-test-page"}}},
};

// What one kept connection got: the page first asked for, the IPP request,
// then the form.
struct kept_answers {
  exchange page, ipp, form;
  bool kept = false;  // all three on one connection
};

// On one kept connection (TCP, or the local socket `socket`): GET `page`,
// a Get-Printer-Attributes, then `form` posted with `session` (the page's
// own token when it has one).
kept_answers page_ipp_then_form(const qvtest::app_server& server, const std::string& socket,
                                const std::string& page, const web_form& form,
                                const std::string& session) {
  kept_answers a;
  kept_connection c(server, socket);
  if (!c.ok()) return a;
  a.page = c.get(page);
  a.ipp = c.printer_attributes("lx300");
  fields values = form.values;
  const std::string own = session_of(a.page.body);
  values.insert(values.begin(), {"session", own.empty() ? session : own});
  a.form = c.post(form.path, values);
  a.kept = c.still_the_first();
  return a;
}

// Runs `f` in a child process as the user nobody (no groups), and hands
// back what it returned. Nothing is run: the child is this test's copy.
template <typename F>
std::string as_nobody(F f) {
  int out[2];
  if (pipe(out) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    const gid_t none = qvtest::other_uid;
    if (setgroups(0, nullptr) != 0 || setresgid(none, none, none) != 0 ||
        setresuid(qvtest::other_uid, qvtest::other_uid, qvtest::other_uid) != 0)
      _exit(2);
    const std::string text = f();
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(out[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(3);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[8192];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody failed";
  return text;
}

std::string to_text(const kept_answers& a) {
  std::string text = a.kept ? "kept\n" : "not kept\n";
  for (const exchange* e : {&a.page, &a.ipp, &a.form})
    text += std::to_string(e->status) + " " + std::to_string(e->body.size()) + "\n" + e->body;
  return text;
}

kept_answers from_text(const std::string& text) {
  kept_answers a;
  a.kept = text.rfind("kept\n", 0) == 0;
  size_t at = text.find('\n') + 1;
  for (exchange* e : {&a.page, &a.ipp, &a.form}) {
    const size_t line = text.find('\n', at);
    if (line == std::string::npos) break;
    size_t size = 0;
    if (std::sscanf(text.c_str() + at, "%d %zu", &e->status, &size) != 2) break;
    e->body = text.substr(line + 1, size);
    at = line + 1 + size;
  }
  return a;
}

class WebFormGate : public PrinterApp {
 protected:
  // A printer with a held job, and everything the forms could change.
  void SetUp() override {
    PrinterApp::SetUp();
    if (IsSkipped()) return;
    add("lx300", "quivan_epson");
    held_ = qvtest::print_job(*server_, "lx300", "held\n", "text/plain", "held",
                              {{"job-hold-until", "indefinite", false}});
    ASSERT_EQ(held_.status, IPP_STATUS_OK);
    session_ = session_of(qvtest::web_page(*server_, "/lx300/printing"));
    ASSERT_FALSE(session_.empty());
    state_ = saved_state();
    ASSERT_NE(state_.find("lx300"), std::string::npos) << "no state file at " << state_file();
  }
  // A held job keeps the server from stopping.
  void TearDown() override {
    if (server_ && held_.id) qvtest::cancel_job(*server_, "lx300", held_.id);
    PrinterApp::TearDown();
  }
  std::string state_file() const { return dir_.file("quivan-printer-app.state"); }
  // The state file once the server has saved every change made before:
  // PAPPL saves on its main loop's next turn after a change, so a change
  // that leaves the printer as it is (root's, through the local socket)
  // is made, and the file read once the log shows its save done: the file
  // is put in place after the log's "Saving system state" line, and read
  // between the two it would still be the one before.
  std::string saved_state() {
    const auto saves = [&] {
      const std::string log = server_->log();
      size_t count = 0;
      for (size_t at = log.find("State saved to '"); at != std::string::npos;
           at = log.find("State saved to '", at + 1))
        ++count;
      return count;
    };
    const size_t before = saves();
    const auto same = server_->app({"modify", "-d", "lx300", "-o", "quivan-body-lines=75"});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    for (int i = 0; i < 100 && saves() == before; ++i) {
      media_ready();  // a connection: the main loop's next turn
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(saves(), before) << "the server saved no state";
    return qvtest::read_file(state_file());
  }
  std::string media_ready() const {
    return qvtest::printer_attribute(*server_, "lx300", "media-ready");
  }

  // Nothing any form would change has changed.
  void expect_nothing_changed(const std::string& media) {
    EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
    EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "75");
    EXPECT_EQ(media_ready(), media);
    job_outcome job = held_;
    qvtest::job_state_now(*server_, "lx300", &job);
    EXPECT_EQ(job.state, IPP_JSTATE_HELD);
    EXPECT_EQ(qvtest::job_states(*server_, "lx300").size(), 1u) << "a job was added";
    EXPECT_EQ(saved_state(), state_);
  }

  job_outcome held_;
  std::string session_;
  std::string state_;
};

// Over TCP without an auth-service: after a page and a Get-Printer-
// Attributes on the same connection, every form is refused with the
// answer that says how to allow changes, and nothing changes.
TEST_F(WebFormGate, NoFormIsTakenOverTcpAfterAnIppRequest) {
  const std::string media = media_ready();
  for (const web_form& form : changing_forms) {
    SCOPED_TRACE(form.name);
    const kept_answers a = page_ipp_then_form(*server_, "", "/lx300/printing", form, session_);
    EXPECT_EQ(a.page.status, HTTP_STATUS_OK);
    EXPECT_EQ(a.ipp.status, IPP_STATUS_OK);
    EXPECT_TRUE(a.kept);
    EXPECT_EQ(a.form.status, HTTP_STATUS_FORBIDDEN);
    EXPECT_NE(a.form.body.find("Changing printers over the network needs authentication"),
              std::string::npos)
        << a.form.body.substr(0, 400);
  }
  expect_nothing_changed(media);
}

// Through the local socket, nobody's forms are refused the same way; the
// page and the IPP request before them are answered. (The forms' own pages
// are not for nobody there, and PAPPL's pages end the connection now and
// then: the page read is the style sheet.)
TEST_F(WebFormGate, NoFormIsTakenFromAnotherUserThroughTheLocalSocket) {
  if (!qvtest::other_user_unavailable().empty()) GTEST_SKIP() << qvtest::other_user_unavailable();
  chmod(dir_.path.c_str(), 0711);  // nobody may reach the socket's name
  const std::string media = media_ready();
  const std::string socket = server_->socket_path();
  for (const web_form& form : changing_forms) {
    SCOPED_TRACE(form.name);
    const kept_answers a = from_text(as_nobody([&] {
      return to_text(page_ipp_then_form(*server_, socket, "/style.css", form, session_));
    }));
    EXPECT_EQ(a.page.status, HTTP_STATUS_OK);
    EXPECT_EQ(a.ipp.status, IPP_STATUS_OK);
    EXPECT_TRUE(a.kept);
    EXPECT_EQ(a.form.status, HTTP_STATUS_FORBIDDEN);
    EXPECT_NE(a.form.body.find("Changing printers is for root and the server's admin group"),
              std::string::npos)
        << a.form.body.substr(0, 400);
  }
  expect_nothing_changed(media);
}

// Root's forms through the local socket are taken, after an IPP request on
// the same connection too.
TEST_F(WebFormGate, RootsFormsThroughTheLocalSocketAreTaken) {
  const web_form defaults = {"printing defaults", "/lx300/printing", {{"quivan-body-lines", "20"}}};
  const kept_answers a =
      page_ipp_then_form(*server_, server_->socket_path(), "/lx300/printing", defaults, session_);
  EXPECT_EQ(a.form.status, HTTP_STATUS_OK);
  EXPECT_NE(a.form.body.find("Changes saved."), std::string::npos) << a.form.body.substr(0, 400);
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "20");

  const web_form cancel_all = {"cancel all jobs", "/lx300/cancelall", {}};
  page_ipp_then_form(*server_, server_->socket_path(), "/lx300/printing", cancel_all, session_);
  job_outcome job = held_;
  qvtest::job_state_now(*server_, "lx300", &job);
  EXPECT_EQ(job.state, IPP_JSTATE_CANCELED);
}

// A member of the admin group posts forms through the local socket as root
// does.
TEST_F(PrinterApp, TheAdminGroupsFormsThroughTheLocalSocketAreTaken) {
  if (!qvtest::other_user_unavailable().empty()) GTEST_SKIP() << qvtest::other_user_unavailable();
  const group* nogroup = getgrgid(qvtest::other_uid);
  if (!nogroup) GTEST_SKIP() << "no group 65534";
  start({std::string("admin-group=") + nogroup->gr_name});
  add("lx300", "quivan_epson");
  chmod(dir_.path.c_str(), 0711);
  const std::string session = session_of(qvtest::web_page(*server_, "/lx300/printing"));
  const std::string socket = server_->socket_path();
  const web_form defaults = {"printing defaults", "/lx300/printing", {{"quivan-body-lines", "20"}}};
  const kept_answers a = from_text(as_nobody([&] {
    return to_text(page_ipp_then_form(*server_, socket, "/style.css", defaults, session));
  }));
  EXPECT_TRUE(a.kept);
  EXPECT_NE(a.form.body.find("Changes saved."), std::string::npos) << a.form.body.substr(0, 400);
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "20");
}

// With an auth-service, a form over TCP without a login is asked for one
// (401) and not taken; the printer's home page too, which PAPPL 1.3 let
// anyone print a test page on and pause.
TEST_F(PrinterApp, WithAnAuthServiceNoFormIsTakenWithoutALogin) {
  start({"auth-service=login"});
  add("lx300", "quivan_epson");
  const std::string socket = server_->socket_path();
  std::string session;
  {
    kept_connection root(*server_, socket);
    session = session_of(root.get("/lx300/printing").body);
  }
  ASSERT_FALSE(session.empty());
  std::vector<web_form> forms(std::begin(changing_forms), std::end(changing_forms));
  forms.push_back({"pause the printer", "/lx300/", {{"action", "pause-printer"}}});
  for (const web_form& form : forms) {
    SCOPED_TRACE(form.name);
    kept_connection c(*server_, "");
    fields values = form.values;
    values.insert(values.begin(), {"session", session});
    EXPECT_EQ(c.post(form.path, values).status, HTTP_STATUS_UNAUTHORIZED);
  }
  EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "75");
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "printer-state"), "idle");
  EXPECT_TRUE(qvtest::job_states(*server_, "lx300").empty());
}

// A form field with a control byte is refused by name at the entry, from
// root through the local socket too (the name shown as text), and nothing
// of the form is saved; the same form with clean UTF-8 text is taken.
TEST_F(WebFormGate, AFieldWithAControlByteIsRefusedByName) {
  const std::string socket = server_->socket_path();
  const struct {
    const char* field;
    web_form form;
  } rows[] = {
      {"location", {"system configuration", "/config", {{"location", "Room\n1"}}}},
      {"organization", {"system configuration", "/config", {{"organization", "Org\x1b[2J"}}}},
      {"quivan-body-lines",
       {"printing defaults", "/lx300/printing", {{"quivan-body-lines", "20\r"}}}},
      {"a field name", {"printing defaults", "/lx300/printing", {{"quivan-body-lines\n", "20"}}}},
      // The name as the page shows it: text, not markup.
      {"&lt;b&gt;x&lt;/b&gt;", {"system configuration", "/config", {{"<b>x</b>", "a\nb"}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    const kept_answers a =
        page_ipp_then_form(*server_, socket, "/lx300/printing", row.form, session_);
    EXPECT_TRUE(a.kept);
    EXPECT_EQ(a.form.status, HTTP_STATUS_BAD_REQUEST);
    EXPECT_NE(a.form.body.find(std::string("Bad ") + row.field + " value: "), std::string::npos)
        << a.form.body.substr(0, 400);
    EXPECT_EQ(a.form.body.find("<b>"), std::string::npos);
  }
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "75");
  EXPECT_EQ(saved_state(), state_);

  const web_form clean = {"system configuration", "/config", {{"location", "Caf\xc3\xa9 1"}}};
  const kept_answers a = page_ipp_then_form(*server_, socket, "/lx300/printing", clean, session_);
  EXPECT_NE(a.form.body.find("Changes saved."), std::string::npos) << a.form.body.substr(0, 400);
  EXPECT_NE(saved_state().find("Caf\xc3\xa9 1"), std::string::npos);
}

}  // namespace
