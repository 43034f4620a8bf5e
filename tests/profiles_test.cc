// SPDX-License-Identifier: Apache-2.0
#include "printer/profiles.h"

#include <cstring>
#include <string>

#include "support/scripted_run.h"

namespace {

using qvtest::visible;

class PrinterProfile : public qvtest::scripted_run {
 protected:
  // Reads the settings as start-up does, then runs select_printer and
  // setup_printer; returns setup's result.
  int set_up(const char* printer, const char* lines) {
    if (printer) os.env["QV_PRINTER"] = printer;
    if (lines) os.env["QV_LINES"] = lines;
    qv::out_attach(&rs->console, platform(), qv::console_handle);
    qv::out_attach(&rs->destination, platform(), 3);
    os.handles[3] = {"PRN", 0, false};
    const qv::run_settings s = settings();
    qv::select_printer(&rs->layout.printer, &rs->console, *s.family);
    return qv::set_up_pages(&rs->layout, &rs->console, s.lines_per_page, false);
  }
};

TEST_F(PrinterProfile, ChoosesTheFamilyByTheFirstLetter) {
  using qv::family_id;
  struct row {
    const char* value;  // nullptr: not set
    family_id family;
    int width;
    size_t ruler;
    const char* console;
  } rows[] = {
      {nullptr, family_id::epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"", family_id::epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"epson", family_id::epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"star", family_id::epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"ibm", family_id::epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"laserjet", family_id::epson, 96, 96, "EPSON printer\r\n\r\n"},
      {"hp", family_id::hp, 140, 145, "HP LaserJet printer\r\n\r\n"},
      {"Hewlett", family_id::hp, 140, 145, "HP LaserJet printer\r\n\r\n"},
      {"proprinter", family_id::ibm, 96, 96, "IBM PROPRINTER\r\n\r\n"},
      {"P", family_id::ibm, 96, 96, "IBM PROPRINTER\r\n\r\n"},
      {"pppppppppppppppppppppppppppppppppppppppppppp", family_id::ibm, 96, 96,
       "IBM PROPRINTER\r\n\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value ? r.value : "(not set)");
    os.env.clear();
    if (r.value) os.env["QV_PRINTER"] = r.value;
    qv::reset_run_state(rs.get());
    qv::out_attach(&rs->console, platform(), qv::console_handle);
    qv::select_printer(&rs->layout.printer, &rs->console, *settings().family);
    EXPECT_EQ(rs->layout.printer.family->id, r.family);
    EXPECT_EQ(rs->layout.printer.family->line_width, r.width);
    EXPECT_EQ(rs->layout.printer.family->ruler_columns, r.ruler);
    EXPECT_EQ(shown(), r.console);
  }
}

TEST_F(PrinterProfile, SendsEachFamilysSetUpAndPageStrings) {
  const std::string esc = "\x1b";
  const std::string nul(1, '\0');
  // The set-up leaves 1/8-inch lines in force; the body's spacing comes with
  // body_start on every page.
  const std::string epson_setup = esc + "0" + esc + "M" + esc + "CX" + esc + "B\x06V" + nul;
  const std::string ibm_setup = esc + "0" + esc + ":" + esc + "CX" + esc + "B\x06V" + nul;
  const std::string dot_start = "\f", dot_end = esc + "0\v\r";
  const std::string hp_setup = esc + "E" + esc + "&l0O" + esc + "&l8D" + esc + "(8U" + esc +
                               "(s0p16.66h8.5v0s-1b0T" + esc + "&k6.25H" + esc + "&a4L" + esc +
                               "&l0L";
  const std::string hp_start = "\r\f" + esc + "&l8D", hp_fresh = "\r" + esc + "&l8D";
  const std::string hp_end = esc + "&l8D" + esc + "&a7380V\r";
  const auto hp_body = [&](const char* v) { return esc + "&a540V\r" + esc + "&l" + v + "C"; };
  struct row {
    const char* name;
    const char* printer;
    const char* lines;
    std::string setup;
    std::string page_start, fresh_page_start, body_start, page_end;
    int lines_per_page;
  } rows[] = {
      {"Epson default", "EPSON", nullptr, epson_setup, dot_start, "", "\v" + esc + "3\x1c", dot_end,
       75},
      {"Epson 60", "E", "60", epson_setup, dot_start, "", "\v" + esc + "3#", dot_end, 60},
      {"Epson 51", "E", "51", epson_setup, dot_start, "", "\v" + esc + "3)", dot_end, 51},
      {"Epson 40", "E", "40", epson_setup, dot_start, "", "\v" + esc + "34", dot_end, 40},
      // 2106 / 8 = 263 does not fit one byte: the widest spacing, 255.
      {"Epson 8 held at 255", "E", "8", epson_setup, dot_start, "", "\v" + esc + "3\xff", dot_end,
       8},
      {"Epson 456", "E", "456", epson_setup, dot_start, "", "\v" + esc + "3\x04", dot_end, 456},
      {"Epson 457", "E", "457", epson_setup, dot_start, "", "\v" + esc + "3\x04", dot_end, 457},
      // n = 10 is sent as the byte 10, never as CR LF.
      {"Epson 200 sends LF raw", "E", "200", epson_setup, dot_start, "", "\v" + esc + "3\n",
       dot_end, 200},
      // Above 2106 lines the quotient is 0; the narrowest spacing, 1, is sent.
      {"Epson 3000 held at 1", "E", "3000", epson_setup, dot_start, "", "\v" + esc + "3\x01",
       dot_end, 3000},
      {"IBM default", "P", nullptr, ibm_setup, dot_start, "", "\v" + esc + "3\x1c", dot_end, 75},
      {"IBM 60", "P", "60", ibm_setup, dot_start, "", "\v" + esc + "3#", dot_end, 60},
      {"IBM 51", "P", "51", ibm_setup, dot_start, "", "\v" + esc + "3)", dot_end, 51},
      {"IBM 40", "P", "40", ibm_setup, dot_start, "", "\v" + esc + "34", dot_end, 40},
      {"IBM 8", "P", "8", ibm_setup, dot_start, "", "\v" + esc + "3\xff", dot_end, 8},
      {"IBM 456", "P", "456", ibm_setup, dot_start, "", "\v" + esc + "3\x04", dot_end, 456},
      {"IBM 457", "P", "457", ibm_setup, dot_start, "", "\v" + esc + "3\x04", dot_end, 457},
      {"HP default", "hp", nullptr, hp_setup, hp_start, hp_fresh, hp_body("6"), hp_end, 75},
      {"HP 60", "hp", "60", hp_setup, hp_start, hp_fresh, hp_body("7"), hp_end, 60},
      {"HP 51", "hp", "51", hp_setup, hp_start, hp_fresh, hp_body("8"), hp_end, 51},
      {"HP 40", "hp", "40", hp_setup, hp_start, hp_fresh, hp_body("11"), hp_end, 40},
      {"HP 8", "hp", "8", hp_setup, hp_start, hp_fresh, hp_body("57"), hp_end, 8},
      {"HP 456", "hp", "456", hp_setup, hp_start, hp_fresh, hp_body("1"), hp_end, 456},
      // 456 / 457 is 0, which would set every body line on one baseline.
      {"HP 457 held at 1", "hp", "457", hp_setup, hp_start, hp_fresh, hp_body("1"), hp_end, 457},
      {"lines beyond 16 bits", "hp", "70000", hp_setup, hp_start, hp_fresh, hp_body("1"), hp_end,
       32767},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os.env.clear();
    qv::reset_run_state(rs.get());
    ASSERT_EQ(set_up(r.printer, r.lines), 0);
    EXPECT_EQ(visible(printed()), visible(r.setup));
    EXPECT_EQ(visible(rs->layout.printer.page_start), visible(r.page_start));
    EXPECT_EQ(visible(rs->layout.printer.fresh_page_start), visible(r.fresh_page_start));
    EXPECT_EQ(visible(rs->layout.printer.body_start), visible(r.body_start));
    EXPECT_EQ(visible(rs->layout.printer.page_end), visible(r.page_end));
    EXPECT_EQ(rs->layout.printer.lines_per_page, r.lines_per_page);
    shown();
  }
}

TEST_F(PrinterProfile, RefusesFewerThanEightLines) {
  for (const char* lines : {"7", "-80", "", "none", "0"}) {
    SCOPED_TRACE(lines);
    os.env.clear();
    qv::reset_run_state(rs.get());
    EXPECT_EQ(set_up("E", lines), 255);
    EXPECT_EQ(shown(), "EPSON printer\r\n\r\nNot enough lines to print on !\r\n");
    EXPECT_EQ(printed(), "") << "nothing reaches the destination";
  }
}

}  // namespace
