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

#include "app_fixture.h"

namespace {

using qvtest::app_server;
using qvtest::direct_run;
using qvtest::direct_settings;
using qvtest::job_attribute;
using qvtest::job_outcome;
using qvtest::PrinterApp;
using qvtest::text_format;

const std::string notes =
    "Quarterly notes\tcolumn two\n"
    "\tindented by a tab\n"
    "a form feed follows\f"
    "on the second page\n";

TEST_F(PrinterApp, EachFamilyPrintsTextAsTheDirectRun) {
  const auto& rows = qvtest::one_printer_per_family;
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
