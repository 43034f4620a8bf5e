// SPDX-License-Identifier: Apache-2.0
// The filter's settings: the job's options over the PPD's defaults over the
// built-in ones, bad values refused with the option named; the family and
// defaults taken from the made PPD files, their imageable areas the
// families' margins; the job's name, dates and copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cups/filter_options.h"
#include "printer/family.h"
#include "support/host_env.h"
#include "support/run_binary.h"
#include "support/settings_record.h"

namespace {

// Checks the functions that turn a job's option string and a PPD's defaults into run settings, and
// those that give the job's name, dates and copies. The mapping tests build their PPD values by
// hand with this helper, so they need no file, while the later tests read the PPDs of the build.
// Rows of inputs and expected results drive many of the checks. The mapping and the PPD reader
// write the reason for a refusal into the caller's buffer, where the tests look for a part of it.
qv::ppd_settings ppd_with(const char* family, const char* lines, const char* margin,
                          const char* input) {
  qv::ppd_settings p{};
  std::snprintf(p.family, sizeof p.family, "%s", family);
  std::snprintf(p.lines, sizeof p.lines, "%s", lines);
  std::snprintf(p.margin, sizeof p.margin, "%s", margin);
  std::snprintf(p.input, sizeof p.input, "%s", input);
  return p;
}

TEST(CupsOptions, JobOptionsOverPpdDefaultsOverBuiltIn) {
  using enc = qv::input_encoding;
  // Each option is settled by itself: with QuivanLines=80 from the job over 60, and a margin of 4
  // from the PPD alone, the result is 80 lines and margin 4. A default that the job overrides is
  // not judged, so "five" is not refused under QuivanLines=60. The prefix Custom. is dropped
  // before the number is read, giving 70 for Custom.70.
  struct row {
    const char* name;
    const char* job;
    qv::ppd_settings ppd;
    int lines, margin;
    enc input;
  } rows[] = {
      {"neither", "", ppd_with("epson", "", "", ""), 75, 0, enc::utf8},
      {"PPD defaults", "copies=1", ppd_with("ibm", "60", "4", "bytes"), 60, 4, enc::bytes},
      {"job options", "QuivanLines=66 QuivanMargin=2 QuivanInput=bytes", ppd_with("hp", "", "", ""),
       66, 2, enc::bytes},
      {"both: the job's win, one by one", "QuivanLines=80 QuivanInput=utf8",
       ppd_with("epson", "60", "4", "bytes"), 80, 4, enc::utf8},
      {"a good job value over a bad default", "QuivanLines=60", ppd_with("epson", "five", "", ""),
       60, 0, enc::utf8},
      {"custom values", "QuivanLines=Custom.70 QuivanMargin=Custom.12",
       ppd_with("epson", "", "", ""), 70, 12, enc::utf8},
      {"custom default", "", ppd_with("hp", "Custom.90", "Custom.3", "UTF-8"), 90, 3, enc::utf8},
      {"quoted value, the fewest lines", "QuivanInput='bytes' QuivanLines=\"8\"",
       ppd_with("epson", "", "", ""), 8, 0, enc::bytes},
      {"the widest values", "QuivanLines=32767 QuivanMargin=999", ppd_with("ibm", "", "", ""),
       32767, 999, enc::utf8},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qv::run_settings s{};
    char message[256] = "";
    ASSERT_TRUE(qv::map_filter_options(r.job, r.ppd, &s, message, sizeof message)) << message;
    EXPECT_TRUE(qvtest::same_settings(
        s,
        qvtest::print_job_settings(qv::family_by_name(r.ppd.family), r.lines, r.margin, r.input)));
  }
}

TEST(CupsOptions, BadValuesAreRefusedWithTheOptionAndWhereItCameFrom) {
  // The job's numbers lie one step outside the limits that the rows above accept: 7 under 8, 32768
  // over 32767, 1000 over 999. The text 75x shows that the whole value must be a number, not just
  // its start. The last two rows give no job option, so the PPD's own values are judged.
  struct row {
    const char* name;
    const char* job;
    qv::ppd_settings ppd;
    const char* message;  // part of it
  } rows[] = {
      {"seven lines", "QuivanLines=7", ppd_with("epson", "", "", ""),
       "bad QuivanLines \"7\" (the job's option)"},
      {"lines beyond 16 bits", "QuivanLines=32768", ppd_with("epson", "", "", ""),
       "bad QuivanLines \"32768\""},
      {"lines not a number", "QuivanLines=many", ppd_with("epson", "", "", ""),
       "bad QuivanLines \"many\""},
      {"lines with a tail", "QuivanLines=75x", ppd_with("epson", "", "", ""),
       "bad QuivanLines \"75x\""},
      {"empty custom", "QuivanLines=Custom.", ppd_with("epson", "", "", ""),
       "bad QuivanLines \"Custom.\""},
      {"negative margin", "QuivanMargin=-1", ppd_with("hp", "", "", ""),
       "bad QuivanMargin \"-1\" (the job's option): the left margin must be 0 to 999"},
      {"margin too wide", "QuivanMargin=1000", ppd_with("hp", "", "", ""),
       "bad QuivanMargin \"1000\""},
      {"unknown input", "QuivanInput=latin1", ppd_with("ibm", "", "", ""),
       "bad QuivanInput \"latin1\" (the job's option): the input text must be utf-8 or bytes"},
      {"bad PPD default", "", ppd_with("ibm", "5", "", ""),
       "bad QuivanLines \"5\" (the PPD's default)"},
      {"unknown family", "", ppd_with("daisy", "", "", ""), "unknown printer family \"daisy\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qv::run_settings s{};
    char message[256] = "";
    EXPECT_FALSE(qv::map_filter_options(r.job, r.ppd, &s, message, sizeof message));
    EXPECT_NE(std::string(message).find(r.message), std::string::npos) << message;
  }
}

TEST(CupsOptions, TheMadePpdFilesNameTheirFamilyAndDefaults) {
  for (const char* family : {"epson", "ibm", "hp"}) {
    SCOPED_TRACE(family);
    const std::string path = std::string(QV_PPD_DIR) + "/quivan-" + family + ".ppd";
    qv::ppd_settings p;
    char message[256] = "";
    ASSERT_TRUE(qv::read_ppd_settings(path.c_str(), &p, message, sizeof message)) << message;
    EXPECT_STREQ(p.family, family);
    EXPECT_STREQ(p.lines, "75");
    EXPECT_STREQ(p.margin, "0");
    EXPECT_STREQ(p.input, "utf-8");
    // The custom values the PPD offers are the setting table's limits.
    const std::string ppd = qvtest::read_file(path);
    // For limits of 8 and 32767 the line must end in " 1 int 8 32767"; a PPD that offered more
    // would let the user pick a value that the filter then refuses.
    for (const qv::number_setting* s : {&qv::lines_setting, &qv::margin_setting}) {
      const std::string range = std::string(" 1 int ") + std::to_string(s->lowest) + " " +
                                std::to_string(s->highest) + "\n";
      const std::string keyword = std::string("*ParamCustom") + s->option + " ";
      const size_t at = ppd.find(keyword);
      ASSERT_NE(at, std::string::npos) << keyword;
      // The piece searched runs through the line's newline, which the range also ends with, so
      // 32767 cannot match the start of a longer number.
      EXPECT_NE(ppd.substr(at, ppd.find('\n', at) + 1 - at).find(range), std::string::npos)
          << ppd.substr(at, 80);
    }
  }
  // As a queue's copy may have it: CR LF line ends, a default changed,
  // similar keywords that are not these.
  const std::string text =
      "*PPD-Adobe: \"4.3\"\r\n*QuivanFamilyName: \"ibm\"\r\n*QuivanFamily: hp\r\n"
      "*DefaultQuivanLinesX: 9\r\n*DefaultQuivanLines: Custom.66 \r\n";
  qv::ppd_settings p;
  // Keywords are matched whole: by their start alone, the family could come out as ibm and the
  // lines as 9. The space and CR after Custom.66 are dropped, but the prefix stays for
  // map_filter_options to take off.
  EXPECT_EQ(qv::parse_ppd_settings(text.data(), text.size(), &p), 0u);
  EXPECT_STREQ(p.family, "hp");
  EXPECT_STREQ(p.lines, "Custom.66");
  EXPECT_STREQ(p.margin, "");

  qvtest::temp_dir dir;
  qvtest::write_file(dir.file("plain.ppd"), "*PPD-Adobe: \"4.3\"\n*DefaultQuivanLines: 60\n");
  char message[256] = "";
  // A default for the lines is not enough: a PPD without a family is refused.
  EXPECT_FALSE(qv::read_ppd_settings(dir.file("plain.ppd").c_str(), &p, message, sizeof message));
  EXPECT_NE(std::string(message).find("names no *QuivanFamily"), std::string::npos) << message;
  EXPECT_FALSE(qv::read_ppd_settings(dir.file("none.ppd").c_str(), &p, message, sizeof message));
  EXPECT_NE(std::string(message).find("cannot read the PPD file"), std::string::npos) << message;
}

TEST(CupsOptions, NameDatesAndCopiesOfTheJob) {
  // The supplied document name goes before the title, and either loses everything up to its last
  // slash: /tmp/report.txt gives report.txt.
  struct name_row {
    const char* name;
    const char* job;
    const char* title;
    const char* shown;
  } names[] = {
      {"document name without its directory", "document-name-supplied=/home/a/notes.txt", "title",
       "notes.txt"},
      {"title without its directory", "", "/tmp/report.txt", "report.txt"},
      {"title as it is", "job-uuid=x", "(stdin)", "(stdin)"},
  };
  for (const name_row& r : names) {
    SCOPED_TRACE(r.name);
    char store[128];
    qv::job_document_name(r.job, r.title, store, sizeof store);
    EXPECT_STREQ(store, r.shown);
  }

  // The expected readings are in UTC, while the dates are made in local time; under a zone one
  // hour ahead, 16:21:05 would come out as 17:21:05.
  qvtest::scoped_env tz("TZ", "UTC");
  const qv::clock_reading moment{2026, 12, 22, 16, 21, 5}, creation{2026, 12, 22, 16, 20, 0},
      now{2001, 9, 9, 1, 46, 40};
  const char* times = "time-at-creation=1797956400 time-at-processing=1797956465";
  // A valid SOURCE_DATE_EPOCH replaces both times. Otherwise each date stands alone: in the last
  // row processing is taken from the job, and creation, which is not given, falls back to now. One
  // second past 253402300799 is the year 10000 and counts as not given.
  struct date_row {
    const char* name;
    const char* job;
    const char* source_date_epoch;
    qv::clock_reading processing, created;
  } dates[] = {
      {"the job's times", times, nullptr, moment, creation},
      {"SOURCE_DATE_EPOCH fixes both", times, "1797956465", moment, moment},
      {"a bad SOURCE_DATE_EPOCH is not used", times, "17979x", moment, creation},
      {"neither: now", "time-at-creation=soon", nullptr, now, now},
      {"past the year 9999: now",
       "time-at-creation=253402300800 time-at-processing=67768036191676799", nullptr, now, now},
      {"the last second of 9999",
       "time-at-processing=253402300799",
       nullptr,
       {9999, 12, 31, 23, 59, 59},
       now},
  };
  for (const date_row& r : dates) {
    SCOPED_TRACE(r.name);
    qv::clock_reading p{}, c{};
    // The current time is handed in, so the rows that fall back to it have a fixed result.
    qv::job_dates(r.job, r.source_date_epoch, 1000000000, &p, &c);
    for (auto [got, want] : {std::pair{p, r.processing}, std::pair{c, r.created}}) {
      EXPECT_EQ(
          std::vector<int>({got.year, got.month, got.day, got.hour, got.minute, got.second}),
          std::vector<int>({want.year, want.month, want.day, want.hour, want.minute, want.second}));
    }
  }

  // The answer is 0 for text that is not a number from 1 to 9999. The first entry is a full
  // std::pair because it gives the list its type; the bare braces after it could not.
  for (auto [text, copies] : {std::pair{"1", 1},
                              {"2", 2},
                              {"9999", 9999},
                              {"0", 0},
                              {"-1", 0},
                              {"10000", 0},
                              {"", 0},
                              {"two", 0}}) {
    EXPECT_EQ(qv::job_copies(text), copies) << text;
  }
}

}  // namespace

// The PPDs' imageable areas are the family records' unprinted margins,
// which the printer application advertises: CUPS and the application lay
// pages out on the same area.
TEST(CupsOptions, TheMadePpdFilesImageableAreasAreTheFamiliesMargins) {
  for (const char* name : {"epson", "ibm", "hp"}) {
    SCOPED_TRACE(name);
    const qv::printer_family& family = *qv::family_by_name(name);
    const std::string ppd = qvtest::read_file(std::string(QV_PPD_DIR) + "/quivan-" + name + ".ppd");
    // Sizes are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches.
    const struct {
      const char* size;
      double width, height;  // points
      const qv::unprinted_margins& margins;
    } sizes[] = {{"Letter", 612, 792, family.letter_margins}, {"A4", 595, 842, family.a4_margins}};
    for (const auto& s : sizes) {
      SCOPED_TRACE(s.size);
      // The slash ends the size's name, so a longer name that begins with it is not found instead.
      const std::string key = std::string("*ImageableArea ") + s.size + "/";
      const std::size_t at = ppd.find(key);
      ASSERT_NE(at, std::string::npos);
      double left = -1, bottom = -1, right = -1, top = -1;
      ASSERT_EQ(std::sscanf(ppd.c_str() + ppd.find('"', at), "\"%lf %lf %lf %lf\"", &left, &bottom,
                            &right, &top),
                4);
      EXPECT_NEAR(left, s.margins.left, 0.01);
      EXPECT_NEAR(bottom, s.margins.bottom, 0.01);
      // A PPD gives the area's corners measured from the lower left of the page, the record a
      // margin at each edge: on Letter, a right margin of 18 points would be 594 here.
      EXPECT_NEAR(right, s.width - s.margins.right, 0.01);
      EXPECT_NEAR(top, s.height - s.margins.top, 0.01);
    }
  }
}
