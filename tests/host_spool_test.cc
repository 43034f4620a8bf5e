// SPDX-License-Identifier: Apache-2.0
// The spool file on the host, end to end: only ever a new file, so that
// runs in the same minute and entries planted at the predictable name by
// another user are passed over, never written into or read from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_binary.h"

namespace {

TEST(HostSpool, NamesInUseArePassedOverAndEveryRunGetsItsOwnFile) {
  const std::string why = qvtest::other_user_unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  qvtest::temp_dir dir;
  ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);  // shared, as /tmp is
  qvtest::run_options plant;
  plant.program = "/bin/sh";
  plant.args = {"-c", "mkfifo 12221621.SPL && printf secret > 12221621.SP1 && chmod 666 *"};
  plant.cwd = dir.path;
  ASSERT_EQ(qvtest::run_program(qvtest::as_other_user(plant)).exit_code, 0);
  qvtest::write_file(dir.file("first.txt"), "first\n");
  qvtest::write_file(dir.file("second.txt"), "second\n");

  // Two runs in the same minute, the second while the first's file waits.
  for (const char* file : {"first.txt", "second.txt"}) {
    qvtest::run_options o;
    o.args = {file};
    o.env = {"TZ=UTC", "SOURCE_DATE_EPOCH=1797956465", "QV_SPOOL=" + dir.path + "/",
             "QV_DPRINT=/usr/bin/lp", "CUPS_SERVER=" + dir.file("none.sock")};
    o.cwd = dir.path;
    o.hang_guard_ms = 10000;
    const qvtest::run_result r = qvtest::run_program(o);
    ASSERT_FALSE(r.hung) << "a planted FIFO must not hold the run";
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Printer spool initialized"), std::string::npos) << r.out;
  }

  const struct {
    const char* name;
    const char* holds;
    const char* not_holds;
  } rows[] = {{"12221621.SP2", "FIRST.TXT", "SECOND"}, {"12221621.SP3", "SECOND.TXT", "FIRST"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string spool = qvtest::read_file(dir.file(row.name));
    EXPECT_NE(spool.find(row.holds), std::string::npos);
    EXPECT_EQ(spool.find(row.not_holds), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(dir.file(row.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  struct stat st;
  ASSERT_EQ(lstat(dir.file("12221621.SPL").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(dir.file("12221621.SP1").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, qvtest::other_uid);
  EXPECT_EQ(qvtest::read_file(dir.file("12221621.SP1")), "secret");
}

}  // namespace
