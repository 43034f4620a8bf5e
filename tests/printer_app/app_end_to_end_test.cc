// SPDX-License-Identifier: Apache-2.0
// The printer application end to end, as a user runs it: a server on a free
// loopback port with its state in a temporary directory, one printer per
// family on a file:// device in that directory, text printed with the
// application's own submit and with IPP requests. Every job's output must
// equal a direct run of the same page logic with the same settings and the
// job's own times as the server reports them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "app_server.h"
#include "job/job_run.h"

namespace {

using qvtest::app_server;
using qvtest::job_attribute;
using qvtest::job_outcome;

const char* const text_format = "text/plain";

qv::clock_reading utc_reading(time_t moment) {
  tm t{};
  gmtime_r(&moment, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

struct direct_settings {
  const char* family;
  int lines = 75;
  int margin = 0;
  qv::input_encoding input = qv::input_encoding::utf8;
  int copies = 1;
};

// The stream the page logic writes for `document` printed as `job`.
std::string direct_run(const std::string& document, const std::string& name, const job_outcome& job,
                       const direct_settings& d) {
  struct memory {
    const std::string* in;
    size_t pos = 0;
    std::string out;
  } m;
  m.in = &document;
  qv::job_io io{};
  io.ctx = &m;
  io.read = [](void* c, void* buf, size_t n) -> long {
    auto* m = static_cast<memory*>(c);
    const size_t k = std::min(n, m->in->size() - m->pos);
    m->in->copy(static_cast<char*>(buf), k, m->pos);
    m->pos += k;
    return static_cast<long>(k);
  };
  io.rewind = [](void* c) {
    static_cast<memory*>(c)->pos = 0;
    return true;
  };
  io.write = [](void* c, const void* buf, size_t n) -> long {
    static_cast<memory*>(c)->out.append(static_cast<const char*>(buf), n);
    return static_cast<long>(n);
  };
  io.last_error = [](void*) { return ""; };
  qv::job_request r{};
  r.settings.family = qv::family_by_name(d.family);
  r.settings.lines_per_page = static_cast<int16_t>(d.lines);
  r.settings.left_offset = static_cast<int16_t>(d.margin);
  r.settings.input = d.input;
  r.settings.first_sheet_fresh = true;
  r.document_name = name.c_str();
  r.processing = utc_reading(job.processed);
  r.created = utc_reading(job.created);
  r.copies = d.copies;
  const qv::job_result result = qv::run_print_job(r, io);
  EXPECT_EQ(result.code, 0) << result.message;
  return m.out;
}

// A server with its directory, and a file:// device directory per printer:
// PAPPL writes each job there as JOBNAME.prn.
class PrinterApp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(QV_PRINTER_APP, X_OK) != 0) GTEST_SKIP() << "the printer application is not built";
    start();
  }
  void TearDown() override { stop_cleanly(); }
  // A server that crashed or leaked fails the test.
  void stop_cleanly() {
    if (server_ && server_->ok()) {
      EXPECT_TRUE(server_->stop()) << server_->log();
    }
  }
  void start() {
    stop_cleanly();
    server_.reset();
    server_ = std::make_unique<app_server>(dir_.path);
    ASSERT_TRUE(server_->ok()) << server_->log();
  }
  void add(const std::string& printer, const std::string& driver) {
    const std::string device = dir_.file(printer);
    mkdir(device.c_str(), 0755);
    const auto r = server_->app({"add", "-d", printer, "-m", driver, "-v", "file://" + device});
    ASSERT_EQ(r.exit_code, 0) << r.err << server_->log();
  }
  std::string output(const std::string& printer, const std::string& job_name) const {
    return qvtest::read_file(dir_.file(printer) + "/" + job_name + ".prn");
  }
  job_outcome print(const std::string& printer, const std::string& document,
                    const std::string& job_name, const std::vector<job_attribute>& attributes = {},
                    const char* format = text_format) {
    job_outcome job = qvtest::print_job(*server_, printer, document, format, job_name, attributes);
    EXPECT_EQ(job.status, IPP_STATUS_OK) << cupsLastErrorString() << server_->log();
    if (job.status == IPP_STATUS_OK) qvtest::wait_for_job(*server_, printer, &job);
    return job;
  }

  qvtest::temp_dir dir_;
  std::unique_ptr<app_server> server_;
};

const std::string notes =
    "Quarterly notes\tcolumn two\n"
    "\tindented by a tab\n"
    "a form feed follows\f"
    "on the second page\n";

TEST_F(PrinterApp, EachFamilyPrintsTextAsTheDirectRun) {
  const struct {
    const char* printer;
    const char* driver;
    const char* family;
  } rows[] = {{"lx300", "quivan_epson", "epson"},
              {"proprinter", "quivan_ibm", "ibm"},
              {"laserjet", "quivan_hp", "hp"}};
  qvtest::write_file(dir_.file("notes.txt"), notes);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.printer);
    add(row.printer, row.driver);
    // The user's way: the application's own submit, typed as text by the
    // server from the document's first bytes.
    const auto r = server_->app({"submit", "-d", row.printer, "-t", "notes.txt", "notes.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    job_outcome job;
    job.id = std::atoi(r.out.substr(r.out.rfind('-') + 1).c_str());
    qvtest::wait_for_job(*server_, row.printer, &job);
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
    EXPECT_EQ(output(row.printer, "notes.txt"), direct_run(notes, "notes.txt", job, {row.family}));
  }
}

TEST_F(PrinterApp, IppAttributesChangeTheOutput) {
  add("lx300", "quivan_epson");
  const std::string utf8 =
      "Stra\xc3\x9f"
      "e \xe2\x80\x93 caf\xc3\xa9\n";
  const job_outcome plain = print("lx300", utf8, "plain");
  ASSERT_EQ(plain.state, IPP_JSTATE_COMPLETED) << plain.message;
  const job_outcome set = print("lx300", utf8, "set",
                                {{"quivan-body-lines", "20", true},
                                 {"quivan-left-margin", "5", true},
                                 {"quivan-input-text", "bytes", false},
                                 {"copies", "2", true}});
  ASSERT_EQ(set.state, IPP_JSTATE_COMPLETED) << set.message;

  direct_settings d{"epson"};
  EXPECT_EQ(output("lx300", "plain"), direct_run(utf8, "plain", plain, d));
  d.lines = 20;
  d.margin = 5;
  d.input = qv::input_encoding::bytes;
  d.copies = 2;
  const std::string expected = direct_run(utf8, "set", set, d);
  EXPECT_EQ(output("lx300", "set"), expected);
  EXPECT_NE(expected, direct_run(utf8, "set", set, {"epson"}));
}

TEST_F(PrinterApp, DefaultsSetOverIppSurviveARestart) {
  add("laserjet", "quivan_hp");
  ASSERT_EQ(qvtest::set_default(*server_, "laserjet", {"quivan-body-lines", "30", true}),
            IPP_STATUS_OK);
  ASSERT_EQ(qvtest::set_default(*server_, "laserjet", {"quivan-left-margin", "3", true}),
            IPP_STATUS_OK);
  start();
  const job_outcome job = print("laserjet", notes, "after-restart");
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
  direct_settings d{"hp"};
  d.lines = 30;
  d.margin = 3;
  EXPECT_EQ(output("laserjet", "after-restart"), direct_run(notes, "after-restart", job, d));
}

TEST_F(PrinterApp, NativeStreamsPassUnchanged) {
  add("laserjet", "quivan_hp");
  add("lx300", "quivan_epson");
  const std::string pcl = std::string(
                              "\x1b"
                              "E\x1b&l0O") +
                          "raw page\r\n" + '\0' + "\f";
  const job_outcome typed = print("laserjet", pcl, "typed", {}, "application/vnd.hp-PCL");
  ASSERT_EQ(typed.state, IPP_JSTATE_COMPLETED) << typed.message;
  EXPECT_EQ(output("laserjet", "typed"), pcl);
  // Untyped bytes that are no text go to the printer as they are.
  const std::string escp = std::string(
                               "\x1b@\x1b"
                               "E bold\r\n") +
                           '\0' + "\f";
  const job_outcome untyped = print("lx300", escp, "untyped", {}, "application/octet-stream");
  ASSERT_EQ(untyped.state, IPP_JSTATE_COMPLETED) << untyped.message;
  EXPECT_EQ(output("lx300", "untyped"), escp);
}

// The web interface shows whole pages, the printer's options among its
// defaults.
TEST_F(PrinterApp, WebInterfaceShowsThePrinterAndItsOptions) {
  add("lx300", "quivan_epson");
  const std::string home = qvtest::web_page(*server_, "/");
  EXPECT_NE(home.find("lx300"), std::string::npos);
  EXPECT_NE(home.find("</html>"), std::string::npos) << home.substr(home.size() - 200);
  const std::string defaults = qvtest::web_page(*server_, "/lx300/printing");
  EXPECT_NE(defaults.find("</html>"), std::string::npos);
  for (const char* name : {"quivan-body-lines", "quivan-left-margin", "quivan-input-text"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(defaults.find(std::string("name=\"") + name + "\""), std::string::npos);
  }
}

// The parallel-port scheme on a stand-in for /dev/lp0: a plain file, which
// the status reading takes as a printer that is ready; once the port is
// gone, every client sees the printer offline.
TEST_F(PrinterApp, ParallelPortSchemeTakesTheJob) {
  const std::string port = dir_.file("lp0");
  qvtest::write_file(port, "");
  const auto r =
      server_->app({"add", "-d", "lx300", "-m", "quivan_epson", "-v", "parallel://" + port});
  ASSERT_EQ(r.exit_code, 0) << r.err << server_->log();
  const job_outcome job = print("lx300", notes, "on-the-port");
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
  EXPECT_EQ(qvtest::read_file(port), direct_run(notes, "on-the-port", job, {"epson"}));
  EXPECT_EQ(qvtest::state_reasons(*server_, "lx300"), "none");

  std::remove(port.c_str());
  std::string shown;
  // PAPPL reads a printer's status at most once a second or so.
  for (int i = 0; i < 40 && shown != "offline"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    shown = qvtest::state_reasons(*server_, "lx300");
  }
  EXPECT_EQ(shown, "offline");
}

TEST_F(PrinterApp, UnsupportedOptionValuesFailTheJobWithAReason) {
  add("proprinter", "quivan_ibm");
  const struct {
    const char* name;
    job_attribute attribute;
  } rows[] = {{"too few lines", {"quivan-body-lines", "7", true}},
              {"negative margin", {"quivan-left-margin", "-2", true}},
              {"unknown input text", {"quivan-input-text", "latin-1", false}}};
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = "bad" + std::to_string(++n);
    const job_outcome job = print("proprinter", notes, name, {row.attribute});
    EXPECT_EQ(job.state, IPP_JSTATE_ABORTED);
    EXPECT_NE(job.message.find(row.attribute.name), std::string::npos) << job.message;
    EXPECT_EQ(output("proprinter", name), "");
  }
  // Values outside IPP's own checks are refused as the request's status.
  const job_outcome copies = qvtest::print_job(*server_, "proprinter", notes, text_format, "copies",
                                               {{"copies", "0", true}});
  EXPECT_EQ(copies.status, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES);
}

}  // namespace
