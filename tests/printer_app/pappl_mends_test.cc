// SPDX-License-Identifier: Apache-2.0
// What PAPPL 1.3 gets wrong and the application mends, seen as a user sees
// it: the web interface without a DNS-SD daemon, delete, submit's copies,
// and the server a sub-command starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app_fixture.h"
#include "printer_app/device_rules.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

// Every page of the web interface answers whole, Add Printer (which lists
// devices) among them, and the server is still up after them all.
TEST_F(PrinterApp, EveryWebPageAnswersWithoutADnssdDaemon) {
  if (qv::papp::dnssd_daemon_running()) GTEST_SKIP() << "a DNS-SD daemon runs here";
  start({"server-options=web-network,web-security,web-log"});
  add("lx300", "quivan_epson");
  for (const char* page :
       {"/", "/addprinter", "/config", "/network", "/security", "/logs", "/lx300/", "/lx300/config",
        "/lx300/jobs", "/lx300/media", "/lx300/printing", "/lx300/delete"}) {
    SCOPED_TRACE(page);
    const std::string body = qvtest::web_page(*server_, page);
    EXPECT_NE(body.find("</html>"), std::string::npos) << body.substr(0, 300);
  }
  const auto devices = server_->app({"devices"});
  EXPECT_EQ(devices.signal, 0);
  EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
  const job_outcome job = print("lx300", "still up\n", "after-pages");
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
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
