// SPDX-License-Identifier: Apache-2.0
#include <string>

#include "run/outcome.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

const std::string banner = "QUIVAN( 8.2) -- printing to a EPSON printer\r\n\r\n";
const std::string epson_setup = std::string(
    "\x1b"
    "0\x1bM\x1b"
    "CX\x1b"
    "B\x06V\0",
    12);
const std::string no_print =
    "It does not appear that background PRINT is installed.\r\n"
    "The file(s) have been spooled, as directed.\r\n";

class ProgramRun : public qvtest::scripted_run {
 protected:
  // Spool mode with no resident PRINT: the spool file is OUT/12221621.SPL.
  void spool_mode() {
    os.env["QV_SPOOL"] = "OUT/";
    os.env["QV_DPRINT"] = "LP";
    os.vectors[0x28] = 0x1000;
    os.vectors[0x2F] = 0x2000;
  }
  std::string spool() { return os.created["OUT/12221621.SPL"]; }
  void file(const std::string& name, const std::string& bytes) { os.files[name].bytes = bytes; }
  // The console's record of one file printed in full: `size` bytes, one line.
  static std::string one_line_file(const std::string& size) {
    return "Opened for printing   " + size + " bytes  " + " 100.0%\b\b\b\b\b\b\b" +
           " 100.0%  1 Pages";
  }
};

TEST_F(ProgramRun, WithoutArgumentsSendsOnlyTheSetUp) {
  os.statuses = {0x90};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(visible(os.console), visible(banner + "Printer initialized\r\n"));
  EXPECT_EQ(visible(os.printer), visible(epson_setup));

  start_afresh();
  spool_mode();
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(visible(os.console), visible(banner + "Printer spool initialized\r\n" + no_print));
  EXPECT_EQ(visible(spool()), visible(epson_setup));
}

TEST_F(ProgramRun, EndsEarlyWithTheCodesOfEachRefusal) {
  struct row {
    const char* name;
    void (*prepare)(qv::scripted_platform&);
    int code;
    std::string console;
  } rows[] = {
      {"no printer", [](qv::scripted_platform& p) { p.statuses = {0x05}; }, 1,
       banner + "You have no printer connected to the system ??\r\n"},
      {"a key while off-line",
       [](qv::scripted_platform& p) {
         p.statuses = {0x08, 0x08};
         p.keys = {true};
       },
       1,
       banner + "Please place the printer ON-LINE \r\n"
                "  or press ANY key to terminate this program\r\n"},
      {"printer device will not open",
       [](qv::scripted_platform& p) {
         p.statuses = {0x90};
         p.printer_opens = false;
       },
       qv::exit_output_failed, banner + "Could not open the Printer..sorry!"},
      {"spool file will not open",
       [](qv::scripted_platform& p) {
         p.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "LP"}};
         p.spool_creates = false;
       },
       qv::exit_output_failed, banner + "Could not open the SPOOL..sorry!"},
      {"spool directory too long for the name",
       [](qv::scripted_platform& p) {
         p.env = {{"QV_SPOOL", std::string(58, 'D')}, {"QV_DPRINT", "LP"}};
       },
       qv::exit_output_failed, banner + "Could not open the SPOOL..sorry!"},
      {"too few lines",
       [](qv::scripted_platform& p) {
         p.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "LP"}, {"QV_LINES", "7"}};
       },
       255, banner + "Not enough lines to print on !\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    start_afresh();
    r.prepare(os);
    file("A.TXT", "a\n");
    EXPECT_EQ(run({"a.txt"}), r.code);
    EXPECT_EQ(visible(os.console), visible(r.console));
    EXPECT_EQ(os.printer, "");
    EXPECT_TRUE(os.runs.empty());
    for (const auto& [name, bytes] : os.created) EXPECT_EQ(bytes, "") << name;
    EXPECT_TRUE(os.handles.empty()) << "every handle is closed";
  }
}

TEST_F(ProgramRun, EchoesArgumentsInUpperCase) {
  spool_mode();
  file("NOTES.TXT", "x\n");
  const std::string longer = "a_name_longer_than_13.txt";
  EXPECT_EQ(run({"notes.txt", longer, std::string(100, 'n')}), qv::exit_input_failed);
  EXPECT_EQ(visible(os.console),
            visible(banner + "Printer spool initialized\r\n" + "\r\n NOTES.TXT    " +
                    one_line_file("     2") + "\r\n A_NAME_LONGER_THAN_13.TXT" +
                    "Could not open for printing\r\n" + "\r\n " + std::string(100, 'N') +
                    "Could not open for printing\r\n" + no_print));
  EXPECT_NE(spool().find("NOTES.TXT\r\n"), std::string::npos) << "the header shows the name";
}

TEST_F(ProgramRun, WalksControlFilesLineByLine) {
  spool_mode();
  file("A", "a\n");
  file("@C", "c\n");
  file("D.TXT", "d\n");
  file("LIST", "a\n@c\nd.txt\n");
  file("AFTER", "z\n");
  EXPECT_EQ(run({"@list", "after"}), 0);
  const std::string expected =
      banner + "Printer spool initialized\r\n" + "\r\n @LIST        Control file\r\n" +
      "\r\n>> A             " + one_line_file("     2") + "\r\n>> @C            " +
      one_line_file("     2") + "\r\n>> D.TXT         " + one_line_file("     2") +
      "\r\n AFTER        " + one_line_file("     2") + no_print;
  EXPECT_EQ(visible(os.console), visible(expected));
  // Every file went into the one spool file, AFTER included.
  EXPECT_NE(spool().find("AFTER\r\n"), std::string::npos);
  EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "create_new OUT/12221621.SPL"), 1);
}

// Each line of a control file names one file: the bytes before a NUL,
// without the final LF and a CR before it. A name longer than 99 bytes is
// one file that cannot be opened, never pieces that name others.
TEST_F(ProgramRun, TakesEachControlFileLineWholeAsOneName) {
  const std::string y99(99, 'y'), Y99(99, 'Y');
  const auto echo = [](const std::string& name) {
    const std::string pad = name.size() < 13 ? std::string(13 - name.size(), ' ') : "";
    return "\r\n>> " + name + pad + " Could not open for printing\r\n";
  };
  struct row {
    const char* name;
    std::string list;
    std::vector<std::string> opened;  // every name looked up, in order
    std::string console;              // what follows "Control file"
  } rows[] = {
      {"LF lines", "a\nb\n", {"A", "B"}, echo("A") + echo("B")},
      {"last line without LF", "a\nd.txt", {"A", "D.TXT"}, echo("A") + echo("D.TXT")},
      {"CR LF lines", "a\r\nb\r\n", {"A", "B"}, echo("A") + echo("B")},
      {"a CR without LF stays", "a\r", {"A\r"}, echo("A\r")},
      {"CR inside a name stays", "a\rb\n", {"A\rB"}, echo("A\rB")},
      {"blank lines", "\n\r\n", {"", ""}, echo("") + echo("")},
      {"a NUL first: no echo", std::string("\0zz\n", 4), {""}, "Could not open for printing\r\n"},
      {"a NUL ends the name", std::string("ab\0cd\nz\n", 8), {"AB", "Z"}, echo("AB") + echo("Z")},
      {"99 bytes and CR LF", y99 + "\r\n", {Y99}, echo(Y99)},
      {"100 bytes", y99 + "y\nz\n", {"Z"}, echo(Y99 + "Y") + echo("Z")},
      {"99 bytes then a path",
       y99 + "/etc/hostname\nz\n",
       {"Z"},
       echo(Y99 + "/ETC/HOSTNAME") + echo("Z")},
      {"a CR LF across pieces",
       std::string(201, 'y') + "\r\nz",
       {"Z"},
       echo(std::string(201, 'Y')) + echo("Z")},
      {"a CR across pieces, no LF",
       std::string(201, 'y') + "\rq\n",
       {},
       echo(std::string(201, 'Y') + "\rQ")},
      {"a long line cut by a NUL",
       std::string(150, 'y') + std::string("\0", 1) + std::string(300, 'x') + "\nz\n",
       {"Z"},
       echo(std::string(150, 'Y')) + echo("Z")},
      {"a long last line", std::string(5000, 'y'), {}, echo(std::string(5000, 'Y'))},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    start_afresh();
    spool_mode();
    file("LIST", r.list);
    EXPECT_EQ(run({"@list"}), qv::exit_input_failed);
    std::vector<std::string> opened;
    for (const std::string& call : os.calls) {
      if (call.rfind("open_read ", 0) == 0 && call != "open_read LIST")
        opened.push_back(call.substr(10));
    }
    EXPECT_EQ(opened, r.opened);
    const std::string head = "Control file\r\n";
    const size_t at = os.console.find(head);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(visible(os.console.substr(at + head.size())), visible(r.console + no_print));
  }
}

TEST_F(ProgramRun, ReportsAControlFileThatCannotBeOpened) {
  spool_mode();
  EXPECT_EQ(run({"@nothing", "@"}), qv::exit_input_failed);
  EXPECT_EQ(visible(os.console), visible(banner + "Printer spool initialized\r\n" +
                                         "\r\n @NOTHING     Control file\r\n"
                                         "Could not open the Control file <@NOTHING>..sorry!\r\n" +
                                         "\r\n @            Control file\r\n"
                                         "Could not open the Control file <@>..sorry!\r\n" +
                                         no_print));
}

TEST_F(ProgramRun, HandsTheSpoolFileToAResidentPrint) {
  os.env = {{"QV_SPOOL", "OUT/"}, {"QV_DPRINT", "/usr/bin/lp"}};
  os.vectors[0x28] = os.vectors[0x2F] = 0x2000;
  os.memory[{0x1FF0, 0x80}] = std::string("\x08 /D:LPT1") + std::string(21, '\0');
  os.programs = {{0, 0}};
  file("A", "a\n");
  EXPECT_EQ(run({"a"}), 0);
  ASSERT_EQ(os.runs.size(), 1u);
  EXPECT_EQ(os.runs[0][2], "OUT/12221621.SPL");
  const std::string activating = "\r\n Activating [/usr/bin/lp] = 0 / 0\r\n";
  const std::string& c = os.console;
  EXPECT_EQ(c.substr(c.size() - activating.size()), activating);
  // The spool file is complete and closed before the queue program runs.
  auto closed = std::find(os.calls.begin(), os.calls.end(), "close OUT/12221621.SPL");
  auto ran = std::find(os.calls.begin(), os.calls.end(), "run_program");
  EXPECT_LT(closed, ran);
}

TEST_F(ProgramRun, PrintsInOrderIntoOneStream) {
  os.statuses = {0x90};
  os.env["QV_PRINTER"] = "hp";
  file("A", "1\n");
  file("B", "2\n");
  EXPECT_EQ(run({"a", "b"}), 0);
  const std::string& p = os.printer;
  const size_t a = p.find("1\r\n"), b = p.find("2\r\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  // Between the files: the FF that ends the first; the next starts on the
  // fresh sheet it leaves, without a FF of its own.
  EXPECT_NE(p.find("Page - 1 -\f\r\x1b&l8Dprint dtg"), std::string::npos);
  EXPECT_EQ(p.substr(p.size() - 11), "Page - 1 -\f");
}

}  // namespace
