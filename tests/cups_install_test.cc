// SPDX-License-Identifier: Apache-2.0
// The install: the filter, the driver source and the man page land where
// the print system and man look for them, and the installed driver source
// gives the PPDs of the build; with the print system's driver daemon, a
// queue made from the installed source prints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "job/job_run.h"
#include "support/host_scheduler.h"
#include "support/memory_job.h"
#include "support/run_binary.h"

namespace {

// Installs the build tree into a temporary directory before each test, then checks the installed
// files and puts them to use. SetUp runs the install with DESTDIR set to that directory, and
// installed() gives an install path its place under it. One test compares the installed filters
// with those of the build and compiles the driver source to PPDs. The other starts a private
// scheduler on the installed drivers, makes a queue, prints a file and compares the captured
// stream with the expected one.
class CupsInstall : public ::testing::Test {
 protected:
  qvtest::temp_dir root;  // DESTDIR

  void SetUp() override {
    qvtest::run_options o;
    o.program = QV_CMAKE;
    o.args = {"--install", QV_BUILD_DIR};
    o.env = {"PATH=/usr/bin:/bin", "DESTDIR=" + root.path};
    const qvtest::run_result r = qvtest::run_program(o);
    // A failed assertion here keeps the test's body from running, so no test looks at a half-made
    // install.
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }
  // The path must begin with a slash, as none is put between.
  std::string installed(const std::string& path) const { return root.path + path; }
};

TEST_F(CupsInstall, PutsFilterDriverAndManPageWhereTheyAreLookedFor) {
  // The text filter and the raster filter, by the names the PPDs give them.
  const std::pair<const char*, const char*> filters[] = {{"quivan", QV_CUPS_FILTER},
                                                         {"quivan-raster", QV_RASTER_FILTER}};
  for (const auto& [name, built] : filters) {
    SCOPED_TRACE(name);
    const std::string filter = installed(std::string(QV_CUPS_SERVERBIN) + "/filter/" + name);
    struct stat st {};
    ASSERT_EQ(stat(filter.c_str(), &st), 0) << filter;
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two binaries into the log.
    EXPECT_TRUE(qvtest::read_file(filter) == qvtest::read_file(built));
  }
  EXPECT_FALSE(
      qvtest::read_file(installed(std::string(QV_INSTALL_MANDIR) + "/man8/quivan-cups.8")).empty());

  const std::string drv = installed(std::string(QV_CUPS_DATADIR) + "/drv/quivan.drv");
  qvtest::temp_dir made;
  qvtest::run_options o;
  o.program = QV_PPDC;
  o.args = {"-d", made.path, drv};
  const qvtest::run_result r = qvtest::run_program(o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* ppd : {"quivan-epson.ppd", "quivan-ibm.ppd", "quivan-hp.ppd"}) {
    SCOPED_TRACE(ppd);
    const std::string built = qvtest::read_file(std::string(QV_PPD_DIR) + "/" + ppd);
    // Two empty texts would be equal, so the build's PPD must have content for the comparison to
    // count.
    EXPECT_FALSE(built.empty());
    EXPECT_TRUE(qvtest::read_file(made.file(ppd)) == built);
  }
}

// The scheduler's data directory: the system's, with the installed drivers.
TEST_F(CupsInstall, TheDriverDaemonListsTheDriversAndAQueueFromOnePrints) {
  const std::string why = qvtest::private_scheduler::drivers_unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  // Users other than the owner need search permission here to reach the installed filter and the
  // data directory below.
  chmod(root.path.c_str(), 0755);
  const std::string data = root.file("data");
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  for (const char* sub : {"mime", "ppdc", "banners", "data"}) {
    symlink((std::string("/usr/share/cups/") + sub).c_str(), (data + "/" + sub).c_str());
  }
  ASSERT_EQ(
      symlink(installed(std::string(QV_CUPS_DATADIR) + "/drv").c_str(), (data + "/drv").c_str()),
      0);
  qvtest::scheduler_setup setup;
  setup.data_dir = data;
  setup.filter_env = {"TZ=UTC", "SOURCE_DATE_EPOCH=1797956465"};
  qvtest::private_scheduler cups(setup);
  ASSERT_TRUE(cups.ok()) << cups.log();
  ASSERT_TRUE(
      cups.add_filter("quivan", installed(std::string(QV_CUPS_SERVERBIN) + "/filter/quivan")));

  // Each driver under its printer's maker, the model saying what it drives.
  const qvtest::run_result models = cups.run_client("/usr/sbin/lpinfo", {"-m"});
  for (const char* listed :
       {"drv:///quivan.drv/quivan-epson.ppd Epson ESC/P 9-pin dot-matrix, QUIVAN text pages\n",
        "drv:///quivan.drv/quivan-ibm.ppd IBM Proprinter dot-matrix, QUIVAN text pages\n",
        "drv:///quivan.drv/quivan-hp.ppd HP LaserJet PCL 5, QUIVAN text pages\n"}) {
    EXPECT_NE(models.out.find(listed), std::string::npos) << listed << models.out << models.err;
  }
  const std::string captured = root.file("lx300.out");
  // After -p, the -E enables the queue and has it accept jobs; before it, it would ask for
  // encryption.
  const qvtest::run_result added =
      cups.run_client("/usr/sbin/lpadmin", {"-p", "lx300", "-E", "-v", "qvcopy:" + captured, "-m",
                                            "drv:///quivan.drv/quivan-epson.ppd"});
  ASSERT_EQ(added.exit_code, 0) << added.err << cups.log();
  const std::string notes = "one\ttwo\nthree\n";
  qvtest::write_file(root.file("notes.txt"), notes);
  const qvtest::run_result job =
      cups.run_client("/usr/bin/lp", {"-d", "lx300", root.file("notes.txt")});
  ASSERT_EQ(job.exit_code, 0) << job.err;
  // lp returns once the job is queued, so the captured file is complete only after this wait.
  ASSERT_TRUE(cups.wait_until_idle()) << cups.log();

  qv::job_request r{};
  r.settings.family = qv::family_by_name("epson");
  // lp was given no options, so the expected settings are the PPD's defaults, 75 lines and UTF-8
  // among them.
  r.settings.lines_per_page = 75;
  r.settings.input = qv::input_encoding::utf8;
  r.settings.first_sheet_fresh = true;
  r.document_name = "notes.txt";
  // SOURCE_DATE_EPOCH 1797956465 is this moment in UTC, and it sets both dates.
  r.processing = r.created = qv::clock_reading{2026, 12, 22, 16, 21, 5};
  r.copies = 1;
  EXPECT_TRUE(qvtest::read_file(captured) == qvtest::job_stream(r, notes)) << cups.log();
}

}  // namespace
