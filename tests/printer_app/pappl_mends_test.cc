// SPDX-License-Identifier: Apache-2.0
// What PAPPL 1.3 gets wrong and the application mends, seen as a user sees
// it: the web interface without a DNS-SD daemon, a browser's cache check,
// delete, a printer's attributes, a held job, submit's copies, shutdown,
// and the server a sub-command starts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "app_fixture.h"
#include "printer_app/devices/device_rules.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

// Every page of the web interface answers whole, and the server is still
// up after them all and a listing of the devices. Add Printer, which looks
// for devices each time it is shown (an SNMP broadcast on the network
// among them), is refused over TCP without an auth-service, as adding a
// printer is.
TEST_F(PrinterApp, EveryWebPageAnswersWithoutADnssdDaemon) {
  if (qv::printer_app::dnssd_daemon_running()) GTEST_SKIP() << "a DNS-SD daemon runs here";
  start({"server-options=web-network,web-security,web-log"});
  add("lx300", "quivan_epson");
  for (const char* page :
       {"/", "/config", "/network", "/security", "/logs", "/lx300/", "/lx300/config", "/lx300/jobs",
        "/lx300/media", "/lx300/printing", "/lx300/delete"}) {
    SCOPED_TRACE(page);
    const std::string body = qvtest::web_page(*server_, page);
    EXPECT_NE(body.find("</html>"), std::string::npos) << body.substr(0, 300);
  }
  for (const char* page : {"/addprinter", "/addprinter?x=1"}) {
    SCOPED_TRACE(page);
    const qvtest::web_answer add_page = qvtest::web_get(*server_, page);
    EXPECT_EQ(add_page.status, HTTP_STATUS_FORBIDDEN);
    EXPECT_NE(add_page.body.find("Changing printers over the network needs authentication"),
              std::string::npos)
        << add_page.body.substr(0, 300);
  }
  // Devices are listed without a broadcast onto the network (no test
  // sends beyond loopback); a discovery the program does not know is
  // refused before anything is listed.
  const auto devices = server_->app({"devices", "-o", "device-discovery=local"});
  EXPECT_EQ(devices.signal, 0);
  EXPECT_EQ(devices.exit_code, 0) << devices.err;
  const auto unknown = server_->app({"devices", "-o", "device-discovery=network"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.err, "quivan-printer-app: Bad 'device-discovery' value.\n");
  EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
  const job_outcome job = print("lx300", "still up\n", "after-pages");
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
}

// One keep-alive HTTP/1.1 connection, read as a browser reads it: an
// answer is its head, then as many bytes as its Content-Length says, none
// for a 304 or an answer to HEAD.
class http_connection {
 public:
  explicit http_connection(int port) : port_(port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~http_connection() {
    if (fd_ >= 0) close(fd_);
  }
  http_connection(const http_connection&) = delete;
  http_connection& operator=(const http_connection&) = delete;
  bool ok() const { return fd_ >= 0; }

  struct answer {
    std::string head;  // status line and fields, "" when none came
    std::string body;
  };

  // Sends `method path` with the `fields` ("Name: value\r\n" each) besides,
  // and reads its answer.
  answer ask(const std::string& method, const std::string& path, const std::string& fields = "") {
    const std::string request = method + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" +
                                fields + "\r\n";
    if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return {};
    answer a;
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!receive(5000)) return {};
    a.head = pending_.substr(0, end + 2);
    pending_.erase(0, end + 4);
    if (method == "HEAD" || a.head.rfind("HTTP/1.1 304", 0) == 0) return a;
    if (strcasecmp(field(a.head, "Transfer-Encoding").c_str(), "chunked") != 0)
      return take(std::strtoul(field(a.head, "Content-Length").c_str(), nullptr, 10), &a.body)
                 ? a
                 : answer{};
    for (;;) {  // chunks: a hexadecimal size and CRLF, the bytes and CRLF
      while ((end = pending_.find("\r\n")) == std::string::npos)
        if (!receive(5000)) return {};
      const std::size_t size = std::strtoul(pending_.c_str(), nullptr, 16);
      pending_.erase(0, end + 2);
      std::string chunk;
      if (!take(size + 2, &chunk)) return {};
      if (size == 0) return a;
      a.body += chunk.substr(0, size);
    }
  }

  // What arrives within `ms` that no request asked for.
  std::string stray(int ms) {
    while (receive(ms)) {
    }
    return pending_;
  }

  // The value of a field of an answer's head, "" when it has none.
  static std::string field(const std::string& head, const std::string& name) {
    const std::string key = "\r\n" + name + ": ";
    for (std::size_t at = head.find("\r\n"); at != std::string::npos;
         at = head.find("\r\n", at + 2)) {
      if (strncasecmp(head.c_str() + at, key.c_str(), key.size()) != 0) continue;
      const std::size_t from = at + key.size();
      return head.substr(from, head.find("\r\n", from) - from);
    }
    return "";
  }

 private:
  // Takes the next `length` bytes into `out`.
  bool take(std::size_t length, std::string* out) {
    while (pending_.size() < length)
      if (!receive(5000)) return false;
    *out = pending_.substr(0, length);
    pending_.erase(0, length);
    return true;
  }
  bool receive(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    char buffer[8192];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int port_;
  int fd_ = -1;
  std::string pending_;
};

// A browser's check of a style sheet it holds (If-Modified-Since its
// Last-Modified) is answered 304 with no body, to GET and to HEAD, and the
// next answers on the same connection are whole. (PAPPL closes the
// connection after a page of its own, so only files are asked for.)
TEST_F(PrinterApp, ACacheCheckLeavesTheConnectionSound) {
  http_connection c(server_->port());
  ASSERT_TRUE(c.ok());
  const auto first = c.ask("GET", "/style.css");
  ASSERT_EQ(first.head.rfind("HTTP/1.1 200", 0), 0u) << first.head;
  ASSERT_FALSE(first.body.empty());
  const std::string modified = http_connection::field(first.head, "Last-Modified");
  ASSERT_NE(modified, "") << first.head;
  for (const char* method : {"GET", "HEAD"}) {
    SCOPED_TRACE(method);
    const auto check = c.ask(method, "/style.css", "If-Modified-Since: " + modified + "\r\n");
    EXPECT_EQ(check.head.rfind("HTTP/1.1 304", 0), 0u) << check.head;
    EXPECT_EQ(c.stray(300), "");
    const auto again = c.ask("GET", "/style.css");
    EXPECT_EQ(again.head.rfind("HTTP/1.1 200", 0), 0u) << again.head;
    EXPECT_EQ(again.body, first.body);
    const auto icon = c.ask("GET", "/navicon.png");
    EXPECT_EQ(icon.head.rfind("HTTP/1.1 200", 0), 0u) << icon.head;
    EXPECT_EQ(icon.body.substr(0, 4), "\x89PNG");
  }
}

// A printer made in this run is deleted by name, and the name is free at
// once.
TEST_F(PrinterApp, DeleteFreesTheNameAtOnce) {
  add("lx300", "quivan_epson");
  const auto r = server_->app({"delete", "-d", "lx300"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(server_->app({"printers"}).out, "");
  add("lx300", "quivan_ibm");
  EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
}

// A printer's attributes, asked for again and again as clients do: each
// attribute once in every answer, the web interface's languages among them
// from the first answer on; printer-up-time within its range (1 and up)
// from the printer's first second; and a security and an authentication
// for each URI the answer gives ("tls" for ipps, "none" for ipp); and a
// JPEG as large as any job may be.
TEST_F(PrinterApp, PrinterAttributesAreWholeAndConsistentInEveryAnswer) {
  add("lx300", "quivan_epson");
  std::string languages;
  for (int ask = 0; ask < 3; ++ask) {
    SCOPED_TRACE("answer " + std::to_string(ask + 1));
    const auto all = qvtest::all_printer_attributes(*server_, "lx300");
    ASSERT_FALSE(all.empty());
    std::map<std::string, const qvtest::attribute_text*> by_name;
    for (const auto& a : all) EXPECT_TRUE(by_name.emplace(a.name, &a).second) << a.name << " twice";
    for (const char* name :
         {"printer-strings-languages-supported", "printer-up-time", "printer-uri-supported",
          "uri-security-supported", "uri-authentication-supported", "job-k-octets-supported",
          "jpeg-k-octets-supported"})
      ASSERT_TRUE(by_name.count(name)) << name;
    if (ask == 0) languages = by_name["printer-strings-languages-supported"]->text;
    EXPECT_EQ(by_name["printer-strings-languages-supported"]->text, languages);
    EXPECT_GE(std::atoi(by_name["printer-up-time"]->text.c_str()), 1);
    const auto* uris = by_name["printer-uri-supported"];
    EXPECT_EQ(by_name["uri-security-supported"]->count, uris->count);
    EXPECT_EQ(by_name["uri-authentication-supported"]->count, uris->count);
    EXPECT_EQ(by_name["uri-security-supported"]->text,
              uris->text.rfind("ipps:", 0) == 0 ? "tls" : "none")
        << uris->text;
    const auto highest = [&](const char* name) {
      const std::string& range = by_name[name]->text;
      return std::atoll(range.substr(range.find('-') + 1).c_str());
    };
    EXPECT_GE(highest("jpeg-k-octets-supported"), highest("job-k-octets-supported"))
        << by_name["jpeg-k-octets-supported"]->text;
  }
}

// A job held until it is released says why, in the answer to its
// Print-Job and to every later question, until it is released.
TEST_F(PrinterApp, AHeldJobSaysItIsHeld) {
  add("lx300", "quivan_epson");
  job_outcome job = qvtest::print_job(*server_, "lx300", "held\n", "text/plain", "held",
                                      {{"job-hold-until", "indefinite", false}});
  ASSERT_EQ(job.status, IPP_STATUS_OK);
  EXPECT_EQ(job.reasons, "job-hold-until-specified");
  qvtest::job_state_now(*server_, "lx300", &job);
  EXPECT_EQ(job.state, IPP_JSTATE_HELD);
  EXPECT_EQ(job.reasons, "job-hold-until-specified");
  ASSERT_EQ(qvtest::release_job(*server_, "lx300", job.id), IPP_STATUS_OK);
  qvtest::wait_for_job(*server_, "lx300", &job);
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
  EXPECT_EQ(job.reasons, "job-completed-successfully");
}

TEST_F(PrinterApp, SubmitPrintsTheCopiesAskedFor) {
  add("laserjet", "quivan_hp");
  const std::string document = "two of these\n";
  qvtest::write_file(dir_.file("two.txt"), document);
  const auto r = server_->app({"submit", "-d", "laserjet", "-n", "2", "-t", "two", "two.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  job_outcome job;
  job.id = std::atoi(r.out.substr(r.out.rfind('-') + 1).c_str());
  qvtest::wait_for_job(*server_, "laserjet", &job);
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
  qvtest::direct_settings d{"hp"};
  d.copies = 2;
  EXPECT_EQ(output("laserjet", "two"), qvtest::direct_run(document, "two", job, d));
}

// The shutdown sub-command ends an idle server at once (PAPPL 1.3 noticed
// it when its wait for clients ended, up to half a minute later).
TEST_F(PrinterApp, ShutdownEndsAnIdleServerAtOnce) {
  // The request the sub-command sends, through the local socket (the
  // sub-command itself leaks its connection, which the sanitizers report).
  http_t* http = httpConnect2(server_->socket_path().c_str(), 0, nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  ASSERT_NE(http, nullptr);
  ipp_t* request = ippNewRequest(IPP_OP_SHUTDOWN_ALL_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
               "ipp://localhost/ipp/system");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  ippDelete(cupsDoRequest(http, request, "/ipp/system"));
  EXPECT_EQ(cupsLastError(), IPP_STATUS_OK) << cupsLastErrorString();
  httpClose(http);
  EXPECT_TRUE(server_->ended_within(5)) << server_->log();
}

// With no server running, a sub-command starts one; that server does not
// keep the sub-command's output open, so a pipe's reader ends.
TEST(PrinterAppAlone, TheServerASubCommandStartsLeavesItsOutput) {
  if (access(QV_PRINTER_APP, X_OK) != 0) GTEST_SKIP() << "the printer application is not built";
  qvtest::temp_dir dir;
  qvtest::run_options o;
  o.program = "/bin/sh";
  o.args = {"-c", std::string(QV_PRINTER_APP) + " printers | cat"};
  o.env = {"SNAP_COMMON=" + dir.path,
           "TMPDIR=" + dir.path,
           "XDG_CONFIG_HOME=" + dir.path,
           "HOME=" + dir.path,
           "PATH=/usr/bin:/bin",
           "LSAN_OPTIONS=suppressions=" QV_SOURCE_DIR "/tests/printer_app/lsan.supp"};
  o.hang_guard_ms = 20000;
  const qvtest::run_result r = qvtest::run_program(o);
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  o.args = {"-c", std::string(QV_PRINTER_APP) + " shutdown"};
  qvtest::run_program(o);
}

}  // namespace
