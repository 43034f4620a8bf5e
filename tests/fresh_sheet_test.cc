// SPDX-License-Identifier: Apache-2.0
// Which pages start with a form feed: a page on a fresh sheet (one nothing
// has been printed on) needs none where the family says so, and a job of a
// print system starts on one.
#include <algorithm>
#include <string>

#include "run/outcome.h"
#include "support/scripted_run.h"

namespace {

class FreshSheet : public qvtest::scripted_run {
 protected:
  // One letter per page of the run, in order: F when the page starts with a
  // form feed of its own, - when it starts without one.
  std::string page_starts(const std::string& printer) {
    std::string starts;
    const std::string double_strike = "\x1bG", eight_lpi = "\x1b&l8D";
    for (size_t at = printer.find("print dtg"); at != std::string::npos;
         at = printer.find("print dtg", at + 1)) {
      size_t before = at;
      for (const std::string& s : {double_strike, eight_lpi}) {
        if (before >= s.size() && printer.compare(before - s.size(), s.size(), s) == 0)
          before -= s.size();
      }
      starts += before > 0 && printer[before - 1] == '\f' ? 'F' : '-';
    }
    return starts;
  }

  // Prints A (a page break inside it), a file that cannot be opened, the
  // empty E and C, one run.
  std::string run_files(const char* printer, bool first_sheet_fresh, bool files_follow_on = false) {
    os.env["QV_PRINTER"] = printer;
    os.statuses = {0x90};
    os.files["A"].bytes = "one\ftwo\n";
    os.files["E"].bytes = "";
    os.files["C"].bytes = "three\n";
    qv::run_settings s = settings();
    s.first_sheet_fresh = first_sheet_fresh;
    s.files_follow_on = files_follow_on;
    std::vector<std::string> args = {"a", "missing", "e", "c"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(qv::run(platform(), rs.get(), s, static_cast<int>(argv.size()), argv.data()),
              qv::exit_input_failed)
        << "the missing file";
    return page_starts(os.printer);
  }

  // One digit per page of the last run_files: the form feeds since the
  // last page's header (the run's start for the first), each one a sheet
  // brought up.
  std::string feeds_before_pages() {
    std::string feeds;
    size_t from = 0;
    for (size_t at = os.printer.find("print dtg"); at != std::string::npos;
         from = at, at = os.printer.find("print dtg", at + 1)) {
      feeds +=
          static_cast<char>('0' + std::count(os.printer.begin() + static_cast<long>(from),
                                             os.printer.begin() + static_cast<long>(at), '\f'));
    }
    return feeds;
  }
};

TEST_F(FreshSheet, PagesThatStartWithAFormFeed) {
  struct row {
    const char* name;
    const char* printer;
    bool first_sheet_fresh;
    const char* starts;  // A's two pages, E's, C's
  } rows[] = {
      // The set-up's reset and every file's closing FF leave a fresh sheet.
      {"HP LaserJet", "hp", false, "-F--"},
      {"HP LaserJet, a job on a fresh sheet", "hp", true, "-F--"},
      // On continuous paper the FF brings the form to its top: always sent,
      // so the run starts with a form feed and files are a blank form apart.
      {"Epson", "epson", false, "FFFF"},
      {"IBM Proprinter", "pro", false, "FFFF"},
      {"Epson, a job on a fresh sheet", "epson", true, "-FFF"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    start_afresh();
    EXPECT_EQ(run_files(r.printer, r.first_sheet_fresh), r.starts);
  }
}

// A job's files are copies of one document: each starts on the sheet the
// last one's closing form feed brought up, so no blank form stands between
// them on any family. The formatter's own run of several files keeps one
// between them on continuous paper.
TEST_F(FreshSheet, FilesThatFollowOnLeaveNoBlankSheet) {
  struct row {
    const char* name;
    const char* printer;
    bool first_sheet_fresh;
    bool files_follow_on;
    const char* feeds;  // before A's two pages, E's, C's
  } rows[] = {
      {"Epson, the formatter's run", "epson", false, false, "1122"},
      {"Epson, a job", "epson", true, false, "0122"},
      {"Epson, a job's copies", "epson", true, true, "0111"},
      {"IBM Proprinter, a job's copies", "pro", true, true, "0111"},
      {"IBM Proprinter, following on from a form feed", "pro", false, true, "1111"},
      {"HP LaserJet, a job's copies", "hp", true, true, "0111"},
      {"HP LaserJet, the formatter's run", "hp", false, false, "0111"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    start_afresh();
    run_files(r.printer, r.first_sheet_fresh, r.files_follow_on);
    EXPECT_EQ(feeds_before_pages(), r.feeds);
  }
}

}  // namespace
