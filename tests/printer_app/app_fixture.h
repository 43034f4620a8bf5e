// SPDX-License-Identifier: Apache-2.0
// The printer application end to end, as a user runs it: the fixture that
// the end-to-end tests share.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app_server.h"
#include "direct_run.h"

namespace qvtest {

inline const char* const text_format = "text/plain";

// One printer of each family, by the name the tests give it.
struct family_printer {
  const char* printer;
  const char* driver;
  const char* family;
};
inline constexpr family_printer one_printer_per_family[] = {{"lx300", "quivan_epson", "epson"},
                                                            {"proprinter", "quivan_ibm", "ibm"},
                                                            {"laserjet", "quivan_hp", "hp"}};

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
  void start(const std::vector<std::string>& options = {}) {
    stop_cleanly();
    server_.reset();
    server_ = std::make_unique<app_server>(dir_.path, options);
    ASSERT_TRUE(server_->ok()) << server_->log();
  }
  void add(const std::string& printer, const std::string& driver) {
    const auto r = server_->add_file_printer(printer, driver);
    ASSERT_EQ(r.exit_code, 0) << r.err << server_->log();
  }
  void add_on(const std::string& printer, const std::string& driver, const std::string& uri) {
    const auto r = server_->app({"add", "-d", printer, "-m", driver, "-v", uri});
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

}  // namespace qvtest
