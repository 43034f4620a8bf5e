// SPDX-License-Identifier: Apache-2.0
// The state file as the application writes and reads it: only a whole
// file is read, a stored value never ends a line, and a file is replaced
// whole or not at all.
#include "printer_app/state/state_file.h"

#include <cups/cups.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using qv::printer_app::state_line_most;

// A state as PAPPL 1.3 writes it: the system, two printers, a job.
const std::string pappl_text =
    "DNSSDName quivan-printer-app\n"
    "Contact\n"
    "AdminGroup lpadmin\n"
    "DefaultPrinterID 1\n"
    "MaxImageSize 1073741824 16384 16384\n"
    "NextPrinterID 3\n"
    "UUID urn:uuid:8b63e5af-d4cd-3fbb-58a3-ec2908693be3\n"
    "<Printer did=\"MFG:HP;MDL:LaserJet;\" driver=\"quivan_hp\" id=\"2\" name=\"lj\" "
    "uri=\"file:///tmp/dev\">\n"
    "DNSSDName lj\n"
    "Contact name=\"A \\\"quoted\\\" name\"\n"
    "MaxActiveJobs 500\n"
    "media-col-default length=\"27940\" name=\"na_letter_8.5x11in\" source=\"main\"\n"
    "quivan-body-lines-default 60\n"
    "Job id=\"1\" name=\"report\" username=\"tester\" format=\"text/plain\" state=\"9\"\n"
    "</Printer>\n"
    "<Printer did=\"MFG:Epson;\" driver=\"quivan_epson\" id=\"1\" name=\"lx300\" "
    "uri=\"file:///tmp/dev\">\n"
    "HoldNewJobs\n"
    "quivan-left-margin-default 5\n"
    "</Printer>\n";

// The reason is copied out on success as well, so a caller may pass the same string to several
// calls and print it in any case.
bool whole(const std::string& text, std::string* why = nullptr) {
  char reason[512] = "";
  const bool ok = qv::printer_app::state_text_whole(text, reason, sizeof reason);
  if (why) *why = reason;
  return ok;
}

// Line breaks are dropped, so a line's size here is its length without the newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The loop runs from the empty file to one byte short of the whole, so even the loss of the last
// byte must be noticed.
TEST(StateFile, AMarkedFileIsReadOnlyWhole) {
  const std::string file = qv::printer_app::marked_state(pappl_text);
  std::string text;
  char why[512];
  ASSERT_TRUE(qv::printer_app::state_file_text(file, &text, why, sizeof why)) << why;
  EXPECT_EQ(text, pappl_text);
  // Wherever a save is cut off, what is left is not read.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::string left;
    EXPECT_FALSE(qv::printer_app::state_file_text(file.substr(0, cut), &left, why, sizeof why));
  }
}

// The text is passed without marked_state, so nothing but its own structure can show whether it is
// whole.
TEST(StateFile, AFileOfAnEarlierVersionIsReadWhenWhole) {
  std::string text;
  char why[512];
  ASSERT_TRUE(qv::printer_app::state_file_text(pappl_text, &text, why, sizeof why)) << why;
  EXPECT_EQ(text, pappl_text);
  // Cut off inside a line, inside a printer or before the UUID, it is not.
  for (const char* cut_after :
       {"AdminGroup lp", "quivan-body-lines-default 60\n", "NextPrinterID 3\n", "name=\"repo"}) {
    SCOPED_TRACE(cut_after);
    // The cut falls just after the fragment. Two of the fragments end with a newline, so looking
    // for an unfinished last line would not be enough to refuse them.
    const size_t at = pappl_text.find(cut_after) + std::strlen(cut_after);
    EXPECT_FALSE(
        qv::printer_app::state_file_text(pappl_text.substr(0, at), &text, why, sizeof why));
  }
}

TEST(StateFile, TextsThatWouldNotReadBackAsWrittenAreRefused) {
  // Only the first match is replaced, and the fragment must occur in the text: replace throws when
  // find returns npos. "Contact\n" therefore hits the system's line, as the printer's Contact
  // carries a name.
  const auto with = [](const std::string& from, const std::string& to) {
    std::string t = pappl_text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // Each row changes one thing in a text that passes as it stands. HoldNewJobs is valid inside a
  // printer, so that row fails for its place, not its spelling. The NUL row gives the length 13
  // because a plain C string would stop at the NUL.
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"a job's name that ends its line and the printer",
       with("name=\"report\"",
            "name=\"x\n</Printer>\nAdminGroup nogroup\n<Printer id=\"9\" name=\"y\">\"")},
      {"a value that ends its line in a directive again",
       with("DNSSDName lj\n", "DNSSDName lj\n</Printer>\nAdminGroup nogroup\n<Printer a=\"b\">\n")},
      {"a printer inside a printer", with("HoldNewJobs\n", "<Printer id=\"3\">\n")},
      {"a printer's end alone", with("NextPrinterID 3\n", "NextPrinterID 3\n</Printer>\n")},
      {"a directive the system does not have", with("Contact\n", "Contact\nHoldNewJobs\n")},
      {"a carriage return", with("DNSSDName lj", "DNSSDName l\rj")},
      {"a NUL byte", with("DNSSDName lj", std::string("DNSSDName l\0j", 13))},
      {"a line the loader reads as two",
       with("DNSSDName lj", "DNSSDName " + std::string(state_line_most, 'a'))},
      {"no UUID", with("UUID urn:uuid:8b63e5af-d4cd-3fbb-58a3-ec2908693be3\n", "")},
      {"empty", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string why;
    EXPECT_FALSE(whole(row.text, &why));
    EXPECT_FALSE(why.empty());
  }
  // The unchanged text must pass, or the refusals above could come from something other than the
  // change in each row.
  std::string why;
  EXPECT_TRUE(whole(pappl_text, &why)) << why;
  // "DNSSDName " is 10 characters, so this line is exactly state_line_most long and still
  // accepted; the refused row's line is 10 longer.
  EXPECT_TRUE(
      whole(with("DNSSDName lj", "DNSSDName " + std::string(state_line_most - 10, 'a')), &why))
      << why;
}

TEST(StateFile, AStoredValueNeverEndsALine) {
  // Each line-ending character becomes one space, so the \r\n pair leaves two.
  EXPECT_EQ(qv::printer_app::state_value("x\n</Printer>\r\nAdminGroup nogroup"),
            "x </Printer>  AdminGroup nogroup");
  // Quotes, backslashes, tabs and # come back unchanged: state_value does no escaping.
  EXPECT_EQ(qv::printer_app::state_value("Room #4, \"east\"\t\\"), "Room #4, \"east\"\t\\");
  EXPECT_TRUE(qv::printer_app::ends_a_line("a\rb"));
  EXPECT_TRUE(qv::printer_app::ends_a_line("a\nb"));
  EXPECT_FALSE(qv::printer_app::ends_a_line("a\tb\f"));
}

// Over-long lines are cut so that the loader reads each as one: the
// longest quoted values of a line of options, at an escape's or a UTF-8
// character's end, the others kept; a plain value at its end.
TEST(StateFile, OverLongLinesAreCutToWhatTheLoaderReads) {
  // 700 rounds give 2800 bytes. Mixing escapes with two-byte characters puts a bad place to cut
  // next to every good one.
  std::string name;
  for (int i = 0; i < 700; ++i) name += "\\\"\xc3\xa9";  // \" and é, 4 bytes each
  const std::string job =
      "Job id=\"1\" name=\"" + name + "\" username=\"tester\" format=\"text/plain\"";
  const std::string location = "Location " + std::string(3000, 'L');
  std::string text = pappl_text;
  // The job lands inside the first printer and the location in the system's part, so both kinds of
  // long line sit where the structure allows them.
  text.insert(text.find("</Printer>"), job + "\n");
  text.insert(text.find("<Printer"), location + "\n");
  // The text must be refused before fitting, otherwise passing afterwards would prove nothing.
  ASSERT_FALSE(whole(text));

  const std::string fitted = qv::printer_app::fit_state_lines(text);
  std::string why;
  ASSERT_TRUE(whole(fitted, &why)) << why;
  std::vector<std::string> before = lines_of(text), after = lines_of(fitted);
  // Equal counts let index i pair a line with its fitted form below; they also show that no line
  // was dropped or split.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(before[i].substr(0, 40));
    EXPECT_LE(after[i].size(), state_line_most);
    if (before[i].size() <= state_line_most) {
      EXPECT_EQ(after[i], before[i]);
    }
  }
  const std::string& cut_location =
      after[std::find(before.begin(), before.end(), location) - before.begin()];
  // A plain value has no closing quote to keep, so it is cut exactly at the limit.
  EXPECT_EQ(cut_location, location.substr(0, state_line_most));

  const std::string& cut_job = after[std::find(before.begin(), before.end(), job) - before.begin()];
  cups_option_t* options = nullptr;
  // The 4 skips "Job ", leaving the options. Parsing also takes off quotes and escapes, so a cut
  // that lost the closing quote or split an escape would show in the values.
  const int n = cupsParseOptions(cut_job.c_str() + 4, 0, &options);
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(cupsGetOption("id", n, options), "1");
  EXPECT_STREQ(cupsGetOption("username", n, options), "tester");
  EXPECT_STREQ(cupsGetOption("format", n, options), "text/plain");
  // Copied into a string because cupsFreeOptions releases the value.
  const std::string read_name =
      cupsGetOption("name", n, options) ? cupsGetOption("name", n, options) : "";
  cupsFreeOptions(n, options);
  // Guards against a fit that empties the name, and keeps back() below valid.
  ASSERT_GT(read_name.size(), 1000u);
  std::string unescaped;
  // Unescaped, a round is 3 bytes, the quote and the two of é; what was read must be a prefix of
  // this.
  for (int i = 0; i < 700; ++i) unescaped += "\"\xc3\xa9";
  EXPECT_EQ(read_name, unescaped.substr(0, read_name.size()));
  EXPECT_NE(read_name.back(), '\xc3') << "a character was cut in half";
}

// Entries starting with a dot are left out, and the rest are sorted because readdir promises no
// order. A directory that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StateFile, AFileIsReplacedWholeAndTheOldOneKept) {
  qvtest::temp_dir dir;
  const std::string path = dir.file("app.state");
  char why[512];
  ASSERT_TRUE(qv::printer_app::write_state_whole(path, "first\n", why, sizeof why)) << why;
  ASSERT_TRUE(qv::printer_app::write_state_whole(path, "second\n", why, sizeof why)) << why;
  EXPECT_EQ(qvtest::read_file(path), "second\n");
  EXPECT_EQ(qvtest::read_file(qv::printer_app::previous_state_path(path)), "first\n");
  // The exact list also shows that no temporary file with a visible name stays behind.
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"app.state", "app.state.previous"}));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A write that the file system refuses halfway (here: past the process's
// file size limit, as on a full disk) leaves the old file as it was and no
// new one beside it.
TEST(StateFile, AWriteCutOffLeavesTheOldFile) {
  qvtest::temp_dir dir;
  const std::string path = dir.file("app.state");
  char why[512];
  ASSERT_TRUE(qv::printer_app::write_state_whole(path, "old state\n", why, sizeof why)) << why;
  struct rlimit was;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
  // code under test can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  // Only the soft limit is lowered, so the process may raise it again without privileges. The
  // 100000 bytes are far past 4096, so the write cannot finish.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written =
      qv::printer_app::write_state_whole(path, std::string(100000, 'n'), why, sizeof why);
  // Both settings hold for the whole process, so they are put back before any expectation is
  // checked and before other tests write files.
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_NE(std::string(why).find("write"), std::string::npos) << why;
  EXPECT_EQ(qvtest::read_file(path), "old state\n");
  // No previous file either: the first write had nothing to keep, and the failed one must not have
  // moved the old state aside.
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"app.state"}));
}

}  // namespace
