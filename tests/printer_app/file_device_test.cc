// SPDX-License-Identifier: Apache-2.0
// The file: device opened beneath file-device-dir: what a job may write to,
// and what a link put in the place of a checked path leads to (nothing).
#include "printer_app/devices/file_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_binary.h"

namespace {

using qvtest::read_file;
using qvtest::write_file;

// A device directory and, beside it, a directory a job must never reach,
// holding a file with something in it.
class FileDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = inside_.path;
    write_file(outside_.file("kept"), "kept\n");
    mkdir((dir_ + "/jobs").c_str(), 0755);
  }
  std::string kept() const { return read_file(outside_.file("kept")); }
  // Opens the device `uri` as a job named "job" does, beneath `dir` ("" for
  // none), and writes `bytes` to it.
  static void write_to_device(const std::string& dir, const std::string& uri,
                              const std::string& bytes) {
    const qv::printer_app::opened_file o =
        qv::printer_app::open_device_file(dir, uri.c_str(), "job");
    ASSERT_GE(o.fd, 0) << o.why;
    EXPECT_EQ(write(o.fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(o.fd);
  }

  qvtest::temp_dir inside_;
  qvtest::temp_dir outside_;
  std::string dir_;
};

// A link put where the check found a file or a directory, or a file with
// another link, is refused, and the file outside keeps what it held.
TEST_F(FileDevice, ALinkPutInTheCheckedPlaceIsRefused) {
  const std::string target = outside_.file("kept");
  symlink(target.c_str(), (dir_ + "/out").c_str());
  symlink(outside_.path.c_str(), (dir_ + "/sub").c_str());
  link(target.c_str(), (dir_ + "/hard").c_str());
  const struct {
    const char* name;
    const char* rest;  // as the check found it, before the link was put there
  } rows[] = {{"the device file", "/out"},
              {"a directory on the way", "/sub/kept"},
              {"a file with another link", "/hard"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string uri = "file://" + dir_ + row.rest;
    const qv::printer_app::opened_file o =
        qv::printer_app::open_beneath(dir_, row.rest, uri.c_str(), "job");
    EXPECT_TRUE(o.refused);
    EXPECT_LT(o.fd, 0);
    EXPECT_NE(std::string(o.why).find("Device '" + uri + "' refused: "), std::string::npos)
        << o.why;
    if (o.fd >= 0) close(o.fd);
    EXPECT_EQ(kept(), "kept\n");
  }
}

// What the rules take: a new file (made 0600), a file appended to, a
// directory's job file made anew, a directory reached through a link that
// stays inside (followed by the check, then walked as it leads).
TEST_F(FileDevice, WhatMayBeWrittenIsWritten) {
  write_file(dir_ + "/log", "before\n");
  symlink((dir_ + "/jobs").c_str(), (dir_ + "/to-jobs").c_str());
  const struct {
    const char* name;
    const char* device;
    const char* written;  // the file that gets the bytes
    const char* expected;
  } rows[] = {{"a file that does not exist yet", "/new", "/new", "bytes\n"},
              {"a file", "/log", "/log", "before\nbytes\n"},
              {"a directory", "/jobs", "/jobs/job.prn", "bytes\n"},
              {"a link to a directory inside", "/to-jobs?ext=pcl", "/jobs/job.pcl", "bytes\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(write_to_device(dir_, "file://" + dir_ + row.device, "bytes\n"));
    EXPECT_EQ(read_file(dir_ + row.written), row.expected);
  }
  // Without a directory (a server that does not run as root), a link is
  // followed wherever it leads.
  symlink(outside_.file("kept").c_str(), (dir_ + "/anywhere").c_str());
  ASSERT_NO_FATAL_FAILURE(write_to_device("", "file://" + dir_ + "/anywhere", "more\n"));
  EXPECT_EQ(kept(), "kept\nmore\n");

  struct stat st;
  ASSERT_EQ(stat((dir_ + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Outside the directory, by a link that leads out or by "..", nothing is
// opened.
TEST_F(FileDevice, APathThatLeadsOutIsRefused) {
  symlink(outside_.path.c_str(), (dir_ + "/away").c_str());
  const std::string outside_name = outside_.path.substr(outside_.path.rfind('/') + 1);
  for (const std::string& device : {dir_ + "/away/kept", dir_ + "/../" + outside_name + "/kept"}) {
    SCOPED_TRACE(device);
    const std::string uri = "file://" + device;
    const qv::printer_app::opened_file o =
        qv::printer_app::open_device_file(dir_, uri.c_str(), "job");
    EXPECT_TRUE(o.refused);
    EXPECT_NE(std::string(o.why).find("outside file-device-dir"), std::string::npos) << o.why;
  }
  EXPECT_EQ(kept(), "kept\n");
}

// A directory device never writes into a file that is there: an earlier
// job's file keeps its bytes, and one put there by anyone who may write in
// the directory (a file open to all, a link to a file elsewhere, a FIFO)
// is passed over; the job gets a new file of its own, mode 0600.
TEST_F(FileDevice, ADirectorysJobFileIsAlwaysANewFile) {
  const std::string jobs = dir_ + "/jobs";
  write_file(jobs + "/job.prn", "an earlier job's bytes\n");
  write_file(jobs + "/job-2.prn", "planted\n");
  chmod((jobs + "/job-2.prn").c_str(), 0666);
  symlink(outside_.file("kept").c_str(), (jobs + "/job-3.prn").c_str());
  mkfifo((jobs + "/job-4.prn").c_str(), 0666);
  const std::string uri = "file://" + jobs;
  for (const char* fresh : {"/job-5.prn", "/job-6.prn"}) {
    SCOPED_TRACE(fresh);
    ASSERT_NO_FATAL_FAILURE(write_to_device(dir_, uri, "bytes\n"));
    EXPECT_EQ(read_file(jobs + fresh), "bytes\n");
    struct stat st;
    ASSERT_EQ(lstat((jobs + fresh).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(read_file(jobs + "/job.prn"), "an earlier job's bytes\n");
  EXPECT_EQ(read_file(jobs + "/job-2.prn"), "planted\n");
  EXPECT_EQ(kept(), "kept\n");

  // When every name is taken, the device is refused with the reason.
  for (int n = 7; n <= 999; ++n) write_file(jobs + "/full-" + std::to_string(n) + ".prn", "");
  write_file(jobs + "/full.prn", "");
  for (int n = 2; n <= 6; ++n) write_file(jobs + "/full-" + std::to_string(n) + ".prn", "");
  const qv::printer_app::opened_file full =
      qv::printer_app::open_device_file(dir_, uri.c_str(), "full");
  EXPECT_TRUE(full.refused);
  EXPECT_LT(full.fd, 0);
  EXPECT_NE(std::string(full.why).find("every name for the job's file in the directory is taken"),
            std::string::npos)
      << full.why;
}

}  // namespace
