#include <string>

#include "support/scripted_run.h"

namespace {

using qvtest::visible;

const std::string banner = "QUIVAN( 8.2) -- printing to a EPSON printer\r\n\r\n";
const std::string epson_setup = std::string("\x1b" "0\x1bM\x1b" "CX\x1b" "B\x06V\0\x1b" "3\x1c", 15);
const std::string no_print =
    "It does not appear that background PRINT is installed.\r\n"
    "The file(s) have been spooled, as directed.\r\n";

class program_run : public qvtest::scripted_run {
 protected:
  // Spool mode with no resident PRINT: the spool file is OUT/12221621.SPL.
  void spool_mode() {
    os.env["QV_SPOOL"] = "OUT/";
    os.env["QV_DPRINT"] = "LP";
    os.vectors[0x28] = 0x1000;
    os.vectors[0x2F] = 0x2000;
  }
  std::string spool() { return os.created["OUT/12221621.SPL"]; }
  void file(const std::string& name, const std::string& bytes) {
    os.files[name].bytes = bytes;
  }
  // The console's record of one file printed in full: `size` bytes, one line.
  static std::string one_line_file(const std::string& size) {
    return "Opened for printing   " + size + " bytes  " + " 100.0%\b\b\b\b\b\b\b" +
           " 100.0%  1 Pages";
  }
};

TEST_F(program_run, WithoutArgumentsSendsOnlyTheSetUp) {
  os.statuses = {0x90};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(visible(os.console), visible(banner + "Printer initialized\r\n"));
  EXPECT_EQ(visible(os.printer), visible(epson_setup));

  os = {};
  qv::install_services(os.record());
  qv::reset_run_state(rs.get());
  os.clock = qv::clock_reading{2026, 12, 22, 16, 21, 5};
  spool_mode();
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(visible(os.console), visible(banner + "Printer spool initialized\r\n" + no_print));
  EXPECT_EQ(visible(spool()), visible(epson_setup));
}

TEST_F(program_run, EndsEarlyWithTheCodesOfEachRefusal) {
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
       0, banner + "Could not open the Printer..sorry!"},
      {"spool file will not open",
       [](qv::scripted_platform& p) {
         p.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "LP"}};
         p.spool_creates = false;
       },
       0, banner + "Could not open the SPOOL..sorry!"},
      {"spool directory too long for the name",
       [](qv::scripted_platform& p) {
         p.env = {{"QV_SPOOL", std::string(58, 'D')}, {"QV_DPRINT", "LP"}};
       },
       0, banner + "Could not open the SPOOL..sorry!"},
      {"too few lines",
       [](qv::scripted_platform& p) {
         p.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "LP"}, {"QV_LINES", "7"}};
       },
       255, banner + "Not enough lines to print on !\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os = {};
    qv::install_services(os.record());
    qv::reset_run_state(rs.get());
    os.clock = qv::clock_reading{2026, 12, 22, 16, 21, 5};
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

TEST_F(program_run, EchoesArgumentsInUpperCase) {
  spool_mode();
  file("NOTES.TXT", "x\n");
  const std::string longer = "a_name_longer_than_13.txt";
  EXPECT_EQ(run({"notes.txt", longer, std::string(100, 'n')}), 0);
  EXPECT_EQ(visible(os.console),
            visible(banner + "Printer spool initialized\r\n" + "\r\n NOTES.TXT    " +
                    one_line_file("     2") + "\r\n A_NAME_LONGER_THAN_13.TXT" +
                    "Could not open for printing\r\n" + "\r\n " + std::string(100, 'N') +
                    "Could not open for printing\r\n" + no_print));
  EXPECT_NE(spool().find("NOTES.TXT\r\n"), std::string::npos) << "the header shows the name";
}

TEST_F(program_run, WalksControlFilesLineByLine) {
  spool_mode();
  file("A", "a\n");
  file("B\r", "b\n");
  file("@C", "c\n");
  file("D.TXT", "d\n");
  const std::string long_name = std::string(149, 'l');
  file("LIST", std::string("a\nb\r\n\n") + std::string("\0zz\n", 4) + "@c\n" + long_name +
                   "\n" + "d.txtX");
  file("AFTER", "z\n");
  EXPECT_EQ(run({"@list", "after"}), 0);
  const std::string expected =
      banner + "Printer spool initialized\r\n" + "\r\n @LIST        Control file\r\n" +
      "\r\n>> A             " + one_line_file("     2") +
      "\r\n>> B\r            " + one_line_file("     2") +
      "\r\n>>               " + "Could not open for printing\r\n" +
      "Could not open for printing\r\n" +  // the NUL line: no echo
      "\r\n>> @C            " + one_line_file("     2") +
      "\r\n>> " + std::string(98, 'L') + " " + "Could not open for printing\r\n" +
      "\r\n>> " + std::string(50, 'L') + " " + "Could not open for printing\r\n" +
      "\r\n>> D.TXT         " + one_line_file("     2") +
      "\r\n AFTER        " + one_line_file("     2") + no_print;
  EXPECT_EQ(visible(os.console), visible(expected));
  // Every file went into the one spool file, AFTER included.
  EXPECT_NE(spool().find("AFTER\r\n"), std::string::npos);
  EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "create_new OUT/12221621.SPL"), 1);
}

TEST_F(program_run, ReportsAControlFileThatCannotBeOpened) {
  spool_mode();
  EXPECT_EQ(run({"@nothing", "@"}), 0);
  EXPECT_EQ(visible(os.console),
            visible(banner + "Printer spool initialized\r\n" +
                    "\r\n @NOTHING     Control file\r\n"
                    "Could not open the Control file <@NOTHING>..sorry!\r\n" +
                    "\r\n @            Control file\r\n"
                    "Could not open the Control file <@>..sorry!\r\n" + no_print));
}

TEST_F(program_run, HandsTheSpoolFileToAResidentPrint) {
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

TEST_F(program_run, PrintsInOrderIntoOneStream) {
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
  // Between the files: the FF that ends the first, the FF that starts the next.
  EXPECT_NE(p.find("Page - 1 -\f\f\x1b&l8D"), std::string::npos);
  EXPECT_EQ(p.substr(p.size() - 11), "Page - 1 -\f");
}

}  // namespace
