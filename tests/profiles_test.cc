#include <cstring>
#include <string>

#include "printer/profiles.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

class printer_profile : public qvtest::scripted_run {
 protected:
  // Runs select_printer and setup_printer; returns setup's result.
  int set_up(const char* printer, const char* lines) {
    if (printer) os.env["QV_PRINTER"] = printer;
    if (lines) os.env["QV_LINES"] = lines;
    qv::out_attach(&rs->console, qv::console_handle);
    qv::out_attach(&rs->destination, 3);
    os.handles[3] = {"PRN", 0, false};
    qv::select_printer(rs.get());
    return qv::setup_printer(rs.get(), &rs->destination, rs->printer_type, rs->page_start,
                             rs->body_start, rs->page_end);
  }
};

TEST_F(printer_profile, ChoosesTheFamilyByTheFirstLetter) {
  struct row {
    const char* value;  // nullptr: not set
    int type;
    int width;
    size_t ruler;
    const char* console;
  } rows[] = {
      {nullptr, qv::printer_epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"", qv::printer_epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"epson", qv::printer_epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"star", qv::printer_epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"ibm", qv::printer_epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"laserjet", qv::printer_epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"hp", qv::printer_hp, 140, 145, "HP LaserJet printer\r\n\r\n"},
      {"Hewlett", qv::printer_hp, 140, 145, "HP LaserJet printer\r\n\r\n"},
      {"proprinter", qv::printer_ibm, 96, 96, "IBM PROPRINTER\r\n\r\n"},
      {"P", qv::printer_ibm, 96, 96, "IBM PROPRINTER\r\n\r\n"},
      {"pppppppppppppppppppppppppppppppppppppppppppp", qv::printer_ibm, 96, 96,
       "IBM PROPRINTER\r\n\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value ? r.value : "(not set)");
    os.env.clear();
    if (r.value) os.env["QV_PRINTER"] = r.value;
    qv::reset_run_state(rs.get());
    qv::out_attach(&rs->console, qv::console_handle);
    qv::select_printer(rs.get());
    EXPECT_EQ(rs->printer_type, r.type);
    EXPECT_EQ(rs->line_width, r.width);
    EXPECT_EQ(std::strlen(rs->ruler), r.ruler);
    EXPECT_EQ(shown(), r.console);
  }
}

TEST_F(printer_profile, SendsEachFamilysSetUpAndPageStrings) {
  const std::string esc = "\x1b";
  const std::string nul(1, '\0');
  const std::string dot_matrix_tail = esc + "CX" + esc + "B\x06V" + nul + esc + "3";
  const std::string hp_setup = esc + "E" + esc + "&l0O" + esc + "&l8D" + esc + "(8U" + esc +
                               "(s0p16.66h8.5v0s-1b0T" + esc + "&a4L";
  struct row {
    const char* name;
    const char* printer;
    const char* lines;
    std::string setup;
    std::string page_start, body_start, page_end;
    int lines_per_page;
  } rows[] = {
      {"Epson default", "EPSON", nullptr, esc + "0" + esc + "M" + dot_matrix_tail + "\x1c",
       "\f", "\v" + esc + "3\x1c", esc + "0\v\r", 75},
      {"IBM default", "P", nullptr, esc + "0" + esc + ":" + dot_matrix_tail + "\x1c", "\f",
       "\v" + esc + "3\x1c", esc + "0\v\r", 75},
      {"Epson 66", "E", "66", esc + "0" + esc + "M" + dot_matrix_tail + "\x1f", "\f",
       "\v" + esc + "3\x1f", esc + "0\v\r", 66},
      {"Epson 60", "E", "60", esc + "0" + esc + "M" + dot_matrix_tail + "#", "\f",
       "\v" + esc + "3#", esc + "0\v\r", 60},
      {"Epson 88", "E", "88", esc + "0" + esc + "M" + dot_matrix_tail + "\x17", "\f",
       "\v" + esc + "3\x17", esc + "0\v\r", 88},
      {"Epson 9", "E", "9", esc + "0" + esc + "M" + dot_matrix_tail + "\xea", "\f",
       "\v" + esc + "3\xea", esc + "0\v\r", 9},
      // 2106 / 8 = 263 does not fit one byte: the widest spacing, 255.
      {"Epson 8 held at 255", "E", "8", esc + "0" + esc + "M" + dot_matrix_tail + "\xff", "\f",
       "\v" + esc + "3\xff", esc + "0\v\r", 8},
      // n = 10 is sent as the byte 10, never as CR LF.
      {"Epson 200 sends LF raw", "E", "200", esc + "0" + esc + "M" + dot_matrix_tail + "\n",
       "\f", "\v" + esc + "3\n", esc + "0\v\r", 200},
      // Above 2106 lines the quotient is 0; the narrowest spacing, 1, is sent.
      {"Epson 3000 held at 1", "E", "3000", esc + "0" + esc + "M" + dot_matrix_tail + "\x01",
       "\f", "\v" + esc + "3\x01", esc + "0\v\r", 3000},
      {"HP default", "hp", nullptr, hp_setup, "\f" + esc + "&l8D",
       esc + "&a540va0H" + esc + "&l6C", esc + "&a7668va0H", 75},
      {"HP 60", "hp", "60", hp_setup, "\f" + esc + "&l8D", esc + "&a540va0H" + esc + "&l7C",
       esc + "&a7668va0H", 60},
      {"HP 8", "hp", "8", hp_setup, "\f" + esc + "&l8D", esc + "&a540va0H" + esc + "&l57C",
       esc + "&a7668va0H", 8},
      {"HP 9", "hp", "9", hp_setup, "\f" + esc + "&l8D", esc + "&a540va0H" + esc + "&l50C",
       esc + "&a7668va0H", 9},
      {"HP 500", "hp", "500", hp_setup, "\f" + esc + "&l8D", esc + "&a540va0H" + esc + "&l0C",
       esc + "&a7668va0H", 500},
      {"lines beyond 16 bits", "hp", "70000", hp_setup, "\f" + esc + "&l8D",
       esc + "&a540va0H" + esc + "&l0C", esc + "&a7668va0H", 32767},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os.env.clear();
    qv::reset_run_state(rs.get());
    ASSERT_EQ(set_up(r.printer, r.lines), 0);
    EXPECT_EQ(visible(printed()), visible(r.setup));
    EXPECT_EQ(visible(rs->page_start), visible(r.page_start));
    EXPECT_EQ(visible(rs->body_start), visible(r.body_start));
    EXPECT_EQ(visible(rs->page_end), visible(r.page_end));
    EXPECT_EQ(rs->lines_per_page, r.lines_per_page);
    shown();
  }
}

TEST_F(printer_profile, RefusesFewerThanEightLines) {
  for (const char* lines : {"7", "-80", "", "none", "0"}) {
    SCOPED_TRACE(lines);
    os.env.clear();
    qv::reset_run_state(rs.get());
    EXPECT_EQ(set_up("E", lines), 255);
    EXPECT_EQ(shown(), "EPSON printer\r\n\r\nNot enough lines to print on !\r\n");
    EXPECT_EQ(printed(), "") << "nothing reaches the destination";
  }
}

TEST_F(printer_profile, RefusesAnUnknownFamily) {
  qv::out_attach(&rs->console, qv::console_handle);
  qv::out_attach(&rs->destination, 3);
  os.handles[3] = {"PRN", 0, false};
  EXPECT_EQ(qv::setup_printer(rs.get(), &rs->destination, 3, rs->page_start, rs->body_start,
                              rs->page_end),
            255);
  EXPECT_EQ(shown(), "Unknown printer type!\r\n");
  EXPECT_EQ(printed(), "");
}

}  // namespace
