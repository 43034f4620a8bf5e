// SPDX-License-Identifier: Apache-2.0
// The print system's filter end to end: the built program as CUPS calls it,
// and a private scheduler of the test's own with a queue per family on the
// made PPD files. Every stream equals the job layer's run of the same
// document with the same settings and dates.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "job/job_run.h"
#include "support/host_scheduler.h"
#include "support/memory_job.h"
#include "support/run_binary.h"
#include "support/scripted_run.h"

namespace {

// SOURCE_DATE_EPOCH of every run, in UTC: 12/22/26 16:21:05.
const char* const epoch = "1797956465";
// The same instant as `epoch`, for the job layer's side of each comparison. The two must change
// together, or the dates in the streams differ.
const qv::clock_reading moment{2026, 12, 22, 16, 21, 5};

// Mixes LF and CR LF line ends, a leading TAB and a form feed in the middle of a line, so the
// streams compared depend on more than plain text.
const std::string notes = "first line\n\tsecond\x0c third\r\nlast\n";
// Holds two-byte and three-byte sequences, among them an arrow, which is written as two
// characters. Reading this document as bytes would give another stream.
const std::string utf8_notes = "caf\xc3\xa9 \xe2\x80\x94 \xe2\x86\x92 na\xc3\xafve\n\t\xc2\xa9\n";

// Where two streams part, for failure messages.
std::string first_difference(const std::string& got, const std::string& expected) {
  // Stops at the first unequal byte, or at the end of the shorter stream when one is the start of
  // the other.
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  // Up to 40 bytes of context go before the difference: at byte 100 the excerpt starts at 60, at
  // byte 10 it starts at 0. The test avoids an unsigned wrap, and `from` never exceeds either
  // length, so substr cannot throw.
  const size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " (" +
         std::to_string(expected.size()) + " expected): got " +
         qvtest::visible(got.substr(from, 80)) + "\nexpected " +
         qvtest::visible(expected.substr(from, 80));
}

std::string ppd_of(const char* family) {
  return std::string(QV_PPD_DIR) + "/quivan-" + family + ".ppd";
}

// Both clock readings of the request get `moment`, because the filter's runs are given a single
// date through SOURCE_DATE_EPOCH.
qv::job_request request_for(const char* family, int lines, int margin, qv::input_encoding input,
                            int copies, const char* name) {
  return qvtest::job_request_for(family, lines, margin, input, copies, name, moment, moment);
}

// The filter run as CUPS runs it: PPD in the environment, the job's
// arguments, the document as a file or on standard input.
qvtest::run_result run_filter(const char* family, const std::string& copies,
                              const std::string& options, const std::string& document, bool as_file,
                              const qvtest::temp_dir& dir) {
  qvtest::run_options o;
  o.program = QV_CUPS_FILTER;
  o.env = {"PPD=" + ppd_of(family), "TZ=UTC", std::string("SOURCE_DATE_EPOCH=") + epoch,
           "TMPDIR=" + dir.path};
  // The order CUPS gives its filters: job id, user, title, copies, options. A sixth argument names
  // the document; without it the filter reads standard input. The title is a full path, while the
  // expected requests carry only "notes.txt".
  o.args = {"7", "user", "/home/user/notes.txt", copies, options};
  if (as_file) {
    qvtest::write_file(dir.file("doc"), document);
    o.args.push_back(dir.file("doc"));
  } else {
    o.input = document;
  }
  return qvtest::run_program(o);
}

TEST(CupsFilterProgram, WritesTheJobsStreamAndCountsItsPages) {
  using enc = qv::input_encoding;
  struct row {
    const char* name;
    const char* family;
    const char* copies;
    const char* options;
    // A reference to one of the strings above, which outlive the table. Do not bind it to a
    // temporary in a new row.
    const std::string& document;
    bool as_file;
    qv::job_request expected;
  } rows[] = {
      {"a file, the PPD's defaults", "epson", "1", "", notes, true,
       request_for("epson", 75, 0, enc::utf8, 1, "notes.txt")},
      {"standard input, options", "ibm", "1", "QuivanLines=8 QuivanMargin=3 QuivanInput=bytes",
       notes, false, request_for("ibm", 8, 3, enc::bytes, 1, "notes.txt")},
      {"two copies of standard input", "hp", "2", "document-name-supplied=a/b/Report.txt", notes,
       false, request_for("hp", 75, 0, enc::utf8, 2, "Report.txt")},
      {"three copies of a UTF-8 file", "epson", "3", "QuivanLines=Custom.20", utf8_notes, true,
       request_for("epson", 20, 0, enc::utf8, 3, "notes.txt")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qvtest::temp_dir dir;
    const qvtest::run_result got =
        run_filter(r.family, r.copies, r.options, r.document, r.as_file, dir);
    qv::job_result result{};
    // The expected stream comes from the job layer run in this process. That run also fills in
    // `result`, whose page count the filter's PAGE: line must repeat.
    const std::string expected = qvtest::job_stream(r.expected, r.document, &result);
    // Checked first, because a failed reference run would leave nothing meaningful to compare
    // with.
    ASSERT_EQ(result.code, 0) << result.message;
    EXPECT_EQ(got.exit_code, 0) << got.err;
    EXPECT_TRUE(got.out == expected) << first_difference(got.out, expected);
    EXPECT_NE(got.err.find("INFO: "), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("PAGE: total " + std::to_string(result.pages) + "\n"), std::string::npos)
        << got.err;
    EXPECT_EQ(got.err.find("ERROR:"), std::string::npos) << got.err;
  }
}

// The job's title reaches the header without its control bytes, which
// would be commands to the printer (ESC E resets a LaserJet, FF ejects a
// sheet); a title that leaves no name shows as "(UNTITLED)".
TEST(CupsFilterProgram, TheTitleCarriesNoPrinterCommands) {
  const struct {
    const char* name;
    // The literals below are split after an escape where a hex digit follows: "\x1bEb" in one
    // piece would be read as a single, longer escape.
    std::string title;
    std::string shown;
  } rows[] = {
      {"control bytes",
       "/home/u/a\x1b"
       "Eb\x0c"
       "c\x7f",
       "A?EB?C?"},
      {"a directory's name only", "/home/u/", "(UNTITLED)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    qvtest::temp_dir dir;
    qvtest::run_options o;
    o.program = QV_CUPS_FILTER;
    o.env = {"PPD=" + ppd_of("hp"), "TZ=UTC", std::string("SOURCE_DATE_EPOCH=") + epoch};
    o.args = {"7", "user", r.title, "1", ""};
    o.input = "body\n";
    const qvtest::run_result got = qvtest::run_program(o);
    ASSERT_EQ(got.exit_code, 0) << got.err;
    // The leading space and the CR LF enclose the name, so extra characters at either end of it
    // would fail the search.
    EXPECT_NE(got.out.find(" " + r.shown + "\r\n"), std::string::npos) << qvtest::visible(got.out);
    // The search starts at index 2 and so passes over the reset that opens the stream. An ESC E
    // found later could only have come in with the title.
    EXPECT_EQ(got.out.find("\x1b"
                           "E",
                           2),
              std::string::npos)
        << "only the job's own reset";
    // The one-line body fills a single sheet, which takes one form feed. A second would be the
    // title's own.
    EXPECT_EQ(std::count(got.out.begin(), got.out.end(), '\f'), 1) << "one sheet";
  }
}

// Each row runs in a directory of its own that holds DOC and two special PPD files. The relative
// names in the table, "." and MISSING among them, resolve there.
TEST(CupsFilterProgram, FailuresEndWithAnErrorLineAndExitStatusOne) {
  struct row {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    // Looked for anywhere in standard error, so a row may give just the part of the message that
    // matters.
    const char* error;
    bool other_user = false;  // run as an unprivileged user
  } rows[] = {
      {"a bad option value",
       {"PPD=" + ppd_of("hp")},
       {"1", "u", "t", "1", "QuivanLines=5", "DOC"},
       "ERROR: quivan: bad QuivanLines \"5\" (the job's option)"},
      {"bad copies",
       {"PPD=" + ppd_of("hp")},
       {"1", "u", "t", "none", "", "DOC"},
       "ERROR: quivan: bad copies \"none\""},
      {"no PPD", {}, {"1", "u", "t", "1", "", "DOC"}, "ERROR: quivan: no PPD file"},
      {"a PPD of another driver",
       {"PPD=DOC"},
       {"1", "u", "t", "1", "", "DOC"},
       "names no *QuivanFamily"},
      {"a PPD that is a directory",
       {"PPD=."},
       {"1", "u", "t", "1", "", "DOC"},
       "ERROR: quivan: cannot read the PPD file .: Is a directory"},
      {"a PPD that its user may not read",
       {"PPD=secret.ppd"},
       {"1", "u", "t", "1", "", "DOC"},
       "ERROR: quivan: cannot read the PPD file secret.ppd: Permission denied",
       true},
      // Before, the value ended at the NUL: the family read "hp".
      {"a NUL byte in a PPD value",
       {"PPD=nul.ppd"},
       {"1", "u", "t", "1", "", "DOC"},
       "ERROR: quivan: the PPD file nul.ppd has a malformed line 2: a NUL byte in its value"},
      {"a file that cannot be opened",
       {"PPD=" + ppd_of("epson")},
       {"1", "u", "t", "1", "", "MISSING"},
       "ERROR: quivan: cannot open MISSING"},
      {"a directory to read",
       {"PPD=" + ppd_of("epson")},
       {"1", "u", "t", "1", "", "."},
       "ERROR: quivan: reading the document failed: Is a directory"},
      // Through a shell that points standard output at a full disk.
      {"an output that takes nothing",
       {"PPD=" + ppd_of("ibm")},
       {"-c", std::string("exec \"$0\" \"$@\" >/dev/full"), QV_CUPS_FILTER, "1", "u", "t", "1", "",
        "DOC"},
       "ERROR: quivan: writing the printer stream failed: No space left on device"},
      // A closed standard input is no empty document, also not when a copy
      // of it is made for the second copy.
      {"standard input closed",
       {"PPD=" + ppd_of("epson")},
       {"-c", std::string("exec \"$0\" \"$@\" <&-"), QV_CUPS_FILTER, "1", "u", "t", "1", ""},
       "ERROR: quivan: cannot read standard input: Bad file descriptor"},
      {"standard input closed, two copies",
       {"PPD=" + ppd_of("epson")},
       {"-c", std::string("exec \"$0\" \"$@\" <&-"), QV_CUPS_FILTER, "1", "u", "t", "2", ""},
       "ERROR: quivan: cannot read standard input: Bad file descriptor"},
      {"standard input open only to write",
       {"PPD=" + ppd_of("epson")},
       {"-c", std::string("exec \"$0\" \"$@\" 0>>DOC"), QV_CUPS_FILTER, "1", "u", "t", "2", ""},
       "ERROR: quivan: cannot read standard input: Bad file descriptor"},
      {"standard output closed",
       {"PPD=" + ppd_of("epson")},
       {"-c", std::string("exec \"$0\" \"$@\" >&- <DOC"), QV_CUPS_FILTER, "1", "u", "t", "2", ""},
       "ERROR: quivan: cannot write the printer stream to standard output: Bad file descriptor"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qvtest::temp_dir dir;
    qvtest::write_file(dir.file("DOC"), "text\n");
    // Kept as an array because a std::string made from the bare literal would end at the NUL. The
    // size less one drops only the terminator.
    static const char nul_ppd[] = "*PPD-Adobe: \"4.3\"\n*QuivanFamily: \"hp\0 epson\"\n";
    qvtest::write_file(dir.file("nul.ppd"), std::string(nul_ppd, sizeof nul_ppd - 1));
    qvtest::write_file(dir.file("secret.ppd"), qvtest::read_file(ppd_of("hp")));
    // Mode 0 does not keep root from reading, so when the tests run as root the row needs the
    // unprivileged user to see a refusal.
    chmod(dir.file("secret.ppd").c_str(), 0);
    qvtest::run_options o;
    // Rows starting with "-c" go through the shell, which can close or redirect a standard stream
    // first. The argument after the script becomes $0, the filter, and the rest "$@". Since the
    // script uses exec, the status is the filter's own.
    o.program = r.args[0] == "-c" ? "/bin/sh" : QV_CUPS_FILTER;
    o.env = r.env;
    o.args = r.args;
    o.cwd = dir.path;
    if (r.other_user) {
      // An empty string means that another user is available. Otherwise just this row is passed
      // over and the others still run.
      if (const std::string why = qvtest::other_user_unavailable(); !why.empty()) {
        std::printf("row skipped: %s\n", why.c_str());
        continue;
      }
      // The other user must be able to enter the directory and read DOC, so that secret.ppd is the
      // one thing refused.
      chmod(dir.path.c_str(), 0755);
      chmod(dir.file("DOC").c_str(), 0644);
      o = qvtest::as_other_user(o);
    }
    const qvtest::run_result got = qvtest::run_program(o);
    EXPECT_EQ(got.exit_code, 1);
    EXPECT_NE(got.err.find(r.error), std::string::npos) << got.err;
  }
}

// A private scheduler with the filter and a queue per family.
class CupsQueues : public ::testing::Test {
 protected:
  // Declared before `cups` and so destroyed after it: the queues write their output into this
  // directory.
  qvtest::temp_dir dir;
  std::unique_ptr<qvtest::private_scheduler> cups;

  void SetUp() override {
    const std::string why = qvtest::private_scheduler::unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    // Lets processes that the scheduler runs as another user pass through the directory to the
    // files in it.
    chmod(dir.path.c_str(), 0755);
    qvtest::scheduler_setup setup;
    // The filter under the scheduler gets the same date as the direct runs, so its streams can be
    // compared with requests made from `moment`.
    setup.filter_env = {"TZ=UTC", std::string("SOURCE_DATE_EPOCH=") + epoch};
    cups = std::make_unique<qvtest::private_scheduler>(setup);
    // A failed ASSERT or a skip in SetUp keeps the test's body from running, so the tests can use
    // `cups` without a check.
    ASSERT_TRUE(cups->ok()) << cups->log();
    ASSERT_TRUE(cups->add_filter("quivan", QV_CUPS_FILTER)) << cups->log();
    // The family's name is also the queue's name. The device address carries
    // captured_path(family), the file that print() reads back.
    for (const char* family : {"epson", "ibm", "hp"}) {
      ASSERT_TRUE(
          cups->add_queue_with_ppd(family, "qvcopy:" + captured_path(family), ppd_of(family)))
          << cups->log();
    }
  }

  std::string captured_path(const std::string& queue) const { return dir.file(queue + ".out"); }

  // Submits one job with lp, waits until it is done with (completed, or
  // stopped, aborted, canceled) and returns what reached the queue's device
  // ("" when nothing did); *job gets its id.
  std::string print(const std::string& queue, std::vector<std::string> args,
                    const std::string& input, std::string* job) {
    // Removes what an earlier job left, so that an empty result means this job sent nothing.
    std::remove(captured_path(queue).c_str());
    // The queue goes in front, so the caller's options and file names follow in the order given.
    args.insert(args.begin(), {"-d", queue});
    const qvtest::run_result r = cups->run_client("/usr/bin/lp", args, input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    *job = qvtest::request_id(r.out);
    EXPECT_NE(*job, "") << r.out;
    // At most 1000 rounds of 20 ms, about 20 seconds. IPP numbers the job states so that pending,
    // held and processing lie below stopped, and canceled, aborted and completed above it. One
    // comparison therefore tells whether the job is still under way.
    int waited = 0;
    while (cups->job_state(*job) < IPP_JSTATE_STOPPED && waited++ < 1000) usleep(20000);
    // Fails when the wait ran out. What the device holds by then is returned all the same.
    EXPECT_GE(cups->job_state(*job), IPP_JSTATE_STOPPED) << cups->log();
    return qvtest::read_file(captured_path(queue));
  }

  // print() also returns for stopped, aborted and canceled jobs, so success has to be asked for
  // separately.
  bool completed(const std::string& job) const {
    return cups->job_state(job) == IPP_JSTATE_COMPLETED;
  }
};

// Covers the whole way from lp through the scheduler to the device. The expected names show what
// title reaches the filter: the file's name without its directory, or "(stdin)" when lp reads
// standard input.
TEST_F(CupsQueues, EveryJobIsTheJobLayersStream) {
  using enc = qv::input_encoding;
  qvtest::write_file(dir.file("notes.txt"), notes);
  qvtest::write_file(dir.file("utf8.txt"), utf8_notes);
  struct row {
    const char* name;
    const char* queue;
    std::vector<std::string> args;
    // Passed to lp in every row, but it counts only where the arguments name no file.
    std::string input;  // standard input
    qv::job_request expected;
    const std::string& document;
  } rows[] = {
      {"a file",
       "epson",
       {dir.file("notes.txt")},
       "",
       request_for("epson", 75, 0, enc::utf8, 1, "notes.txt"),
       notes},
      {"standard input",
       "ibm",
       {},
       notes,
       request_for("ibm", 75, 0, enc::utf8, 1, "(stdin)"),
       notes},
      {"options",
       "hp",
       {"-o", "QuivanLines=60", "-o", "QuivanMargin=4", "-o", "QuivanInput=bytes",
        dir.file("notes.txt")},
       "",
       request_for("hp", 60, 4, enc::bytes, 1, "notes.txt"),
       notes},
      {"two copies",
       "ibm",
       {"-n", "2", dir.file("notes.txt")},
       "",
       request_for("ibm", 75, 0, enc::utf8, 2, "notes.txt"),
       notes},
      {"a UTF-8 file",
       "epson",
       {"-o", "QuivanLines=Custom.20", dir.file("utf8.txt")},
       "",
       request_for("epson", 20, 0, enc::utf8, 1, "utf8.txt"),
       utf8_notes},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string job;
    const std::string got = print(r.queue, r.args, r.input, &job);
    const std::string expected = qvtest::job_stream(r.expected, r.document);
    EXPECT_TRUE(got == expected) << first_difference(got, expected);
    // The stream alone is not enough: a job may deliver all its bytes and still end as failed.
    EXPECT_TRUE(completed(job)) << job << " ended in state " << cups->job_state(job);
  }
}

TEST_F(CupsQueues, QueueDefaultsFromLpadminApplyUnderTheJobsOptions) {
  using enc = qv::input_encoding;
  qvtest::write_file(dir.file("notes.txt"), notes);
  // These defaults stay with the queue for both rows. Other tests do not see them, as the fixture
  // builds a new scheduler for each test.
  const qvtest::run_result set =
      cups->run_client("/usr/sbin/lpadmin", {"-p", "hp", "-o", "QuivanLines=Custom.70", "-o",
                                             "QuivanMargin=4", "-o", "QuivanInput=bytes"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  struct row {
    const char* name;
    // The second row sets only the margin, 4 back to 0. The 70 lines and the bytes input must
    // still come from the queue.
    std::vector<std::string> args;
    qv::job_request expected;
  } rows[] = {
      {"the queue's defaults",
       {dir.file("notes.txt")},
       request_for("hp", 70, 4, enc::bytes, 1, "notes.txt")},
      {"a job's option over them",
       {"-o", "QuivanMargin=0", dir.file("notes.txt")},
       request_for("hp", 70, 0, enc::bytes, 1, "notes.txt")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string job;
    const std::string got = print("hp", r.args, "", &job);
    const std::string expected = qvtest::job_stream(r.expected, notes);
    EXPECT_TRUE(got == expected) << first_difference(got, expected);
  }
}

TEST_F(CupsQueues, ABadOptionValueFailsTheJobWithAnErrorInTheLog) {
  qvtest::write_file(dir.file("notes.txt"), notes);
  std::string job;
  // The filter must refuse the value before it writes anything: even a printer reset would make
  // the captured text non-empty.
  EXPECT_EQ(print("epson", {"-o", "QuivanLines=5", dir.file("notes.txt")}, "", &job), "");
  ASSERT_FALSE(job.empty());
  EXPECT_FALSE(completed(job));
  // The queue shows why.
  EXPECT_NE(cups->run_client("/usr/bin/lpstat", {"-l", "-p", "epson"}).out.find("bad QuivanLines"),
            std::string::npos);
  // Read after print() has seen the job end, so the filter has already reported its error.
  const std::string log = cups->log();
  // The scheduler logs the filter's ERROR: line at level E, its quotes escaped.
  EXPECT_TRUE(std::regex_search(log, std::regex("\nE \\[[^\\]]*\\] \\[Job [0-9]+\\] quivan: "
                                                "bad QuivanLines \\\\?\"5")))
      << log;
}

TEST_F(CupsQueues, ARawJobPassesUnchanged) {
  // The formatter's own stream, as a spool file of a direct run holds it.
  std::string raw =
      qvtest::job_stream(request_for("hp", 75, 0, qv::input_encoding::bytes, 1, "spool"), notes);
  // The length is given because the first of these bytes is NUL, which would otherwise end the
  // string. None of the four would be sure to survive a pass through the formatter.
  raw += std::string("\x00\xff\x1b\x0c", 4);
  qvtest::write_file(dir.file("job.spl"), raw);
  std::string job;
  // With the raw option CUPS sends the file to the device without running the queue's filter, so
  // the stream is not formatted a second time.
  const std::string got = print("hp", {"-o", "raw", dir.file("job.spl")}, "", &job);
  EXPECT_TRUE(got == raw) << first_difference(got, raw);
  EXPECT_TRUE(completed(job));
}

}  // namespace
