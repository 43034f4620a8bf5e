// SPDX-License-Identifier: Apache-2.0
#include "pages/file_pages.h"

#include <cstring>
#include <string>

#include "pages/layout.h"
#include "pages/progress.h"
#include "printer/profiles.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

std::string pct(const char* text) { return std::string(text) + "%\b\b\b\b\b\b\b"; }

class PrintJob : public qvtest::scripted_run {
 protected:
  void SetUp() override {
    scripted_run::SetUp();
    start_pages(qv::family_id::epson, 8, "3");
  }
  // Prints `bytes` as the file F.TXT stamped 14:07:08 on 2026-12-22.
  std::string print(const std::string& bytes, bool normal = true) {
    qv::scripted_file f;
    f.bytes = bytes;
    f.normal = normal;
    f.entry.time_word = (14 << 11) | (7 << 5) | 4;
    f.entry.date_word = (46 << 9) | (12 << 5) | 22;
    os.files["F.TXT"] = f;
    std::strcpy(rs->file.file_name, "F.TXT");
    qv::print_file(*rs->svc, &rs->file);
    return shown();
  }
  int page_breaks(const std::string& bytes) {
    int n = 0;
    for (size_t at = bytes.find("Page - "); at != std::string::npos;
         at = bytes.find("Page - ", at + 1))
      ++n;
    return n;
  }
};

TEST_F(PrintJob, ReportsAFileThatCannotBeOpened) {
  std::strcpy(rs->file.file_name, "MISSING.TXT");
  qv::print_file(*rs->svc, &rs->file);
  EXPECT_EQ(shown(), "Could not open for printing\r\n");
  EXPECT_EQ(printed(), "");
}

TEST_F(PrintJob, ShowsSizeProgressAndSummary) {
  struct row {
    const char* name;
    std::string bytes;
    std::string console;
  } rows[] = {
      {"empty file", "", "Opened for printing        0 bytes     0.0%  1 Pages"},
      {"SUB first: real size",
       "\x1a"
       "abc\n",
       "Opened for printing        5 bytes     0.0%  1 Pages"},
      {"two lines", "ab\ncd\n",
       "Opened for printing        6 bytes  " + pct("  50.0") + pct(" 100.0") + " 100.0%  1 Pages"},
      {"SUB after the last line ends the file", "abc\r\n\x1a",
       "Opened for printing        6 bytes  " + pct("  83.3") + "  83.3%  1 Pages"},
      {"NUL ends a line for counting", std::string("ab\0cd\nef\n", 9),
       "Opened for printing        9 bytes  " + pct("  22.2") + pct("  55.6") + "  55.6%  1 Pages"},
      {"SUB inside a line is text", "a\x1a\n",
       "Opened for printing        3 bytes  " + pct(" 100.0") + " 100.0%  1 Pages"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(visible(print(r.bytes)), visible(r.console));
    printed();
  }
}

TEST_F(PrintJob, DosFileOfAThousandBytesStopsShortAtItsSub) {
  std::string file;
  while (file.size() < 999)
    file += std::string(std::min<size_t>(97, 997 - file.size()), 'x') + "\r\n";
  ASSERT_EQ(file.size(), 999u);
  const std::string console = print(file + "\x1a");
  EXPECT_NE(console.find("   1000 bytes  "), std::string::npos);
  EXPECT_EQ(console.substr(console.size() - 16), "  99.9%  2 Pages");
}

TEST_F(PrintJob, ALongLineArrivesInPiecesWithMargins) {
  // 2500 bytes with its CR LF: pieces of 999, 999 and 502.
  std::string line = std::string(2498, 'x') + "\r\n";
  print("a\n" + line);
  const std::string out = printed();
  const std::string m(3, ' ');
  const std::string body = m + "a\r\n" + m + std::string(999, 'x') + m + std::string(999, 'x') + m +
                           std::string(500, 'x') + "\r\r\n";
  EXPECT_NE(out.find(body), std::string::npos);
  // On a fresh page a piece without LF leaves line_count at 0: no margin.
  print(line);
  const std::string first = printed();
  EXPECT_NE(first.find(m + std::string(999, 'x') + std::string(999, 'x') + std::string(500, 'x')),
            std::string::npos);
}

TEST_F(PrintJob, AFullLastPageStartsAnotherPage) {
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += "line\n";
  const std::string full = print(eight);
  EXPECT_EQ(full.substr(full.size() - 7), "2 Pages");
  EXPECT_EQ(page_breaks(printed()), 2) << "the second page holds only its header";
  const std::string console = print(eight.substr(0, eight.size() - 1));
  EXPECT_EQ(console.substr(console.size() - 7), "1 Pages");
  const std::string out = printed();
  EXPECT_EQ(page_breaks(out), 1);
  EXPECT_EQ(out.back(), '\f') << "the job ends with a form feed";
}

TEST_F(PrintJob, TakesTheFileStampAsTheFileDtg) {
  print("x\n");
  const std::string out = printed();
  EXPECT_NE(out.find(" file dtg = 12/22/26 14:07:08" + std::string(62, ' ') + "F.TXT\r\n"),
            std::string::npos)
      << visible(out.substr(0, 120));
}

TEST_F(PrintJob, AFileWithoutDirectoryEntryIsMeasuredAgainstNothing) {
  // A device or pipe: no size and no stamp. The size shows 0, the file DTG
  // is the run's own, and every line shows 100.0 rather than dividing by 0.
  const std::string console = print("ab\ncd\n", false);
  EXPECT_EQ(visible(console), visible("Opened for printing        0 bytes  " + pct(" 100.0") +
                                      pct(" 100.0") + " 100.0%  1 Pages"));
  EXPECT_NE(printed().find(" file dtg = 12/22/26 16:21:05"), std::string::npos);
}

TEST_F(PrintJob, AFailedReadEndsTheFileNormally) {
  qv::scripted_file f;
  f.bytes = "abc\n";
  f.fail_reads = true;
  os.files["F.TXT"] = f;
  std::strcpy(rs->file.file_name, "F.TXT");
  qv::print_file(*rs->svc, &rs->file);
  EXPECT_EQ(shown(), "Opened for printing        4 bytes     0.0%  1 Pages");
  EXPECT_EQ(printed().back(), '\f');
  EXPECT_EQ(os.errors, "\nquivan: reading F.TXT failed: Input/output error\n");
  EXPECT_TRUE(rs->file.input_failed);
}

// What print_file says of a file: its pages as the printer got them, and
// whether it was read whole. The end of the text at a SUB is its end; a
// failed read, a file that cannot be opened and a destination that stops
// taking bytes are not.
TEST_F(PrintJob, TellsThePagesPrintedAndWhetherTheFileWasReadWhole) {
  std::string twenty;  // 8 bytes a line, three pages of 8 body lines
  for (int i = 10; i < 30; ++i) twenty += "line " + std::to_string(i) + "\n";
  struct row {
    const char* name;
    std::string bytes;
    long fail_after;
    bool fail_reads;
    bool exists;
    int64_t pages;
    bool read_whole;
  } rows[] = {
      {"read to its end", twenty, -1, false, true, 3, true},
      {"ended by a SUB", "ab\n\x1a" + twenty, -1, false, true, 1, true},
      {"read fails in its second page", twenty, 12 * 8, false, true, 2, false},
      {"every read fails", twenty, -1, true, true, 1, false},
      {"cannot be opened", twenty, -1, false, false, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    os.files.clear();
    if (r.exists) {
      qv::scripted_file& f = os.files["F.TXT"];
      f.bytes = r.bytes;
      f.fail_after = r.fail_after;
      f.fail_reads = r.fail_reads;
    }
    std::strcpy(rs->file.file_name, "F.TXT");
    const qv::file_outcome got = qv::print_file(*rs->svc, &rs->file);
    EXPECT_EQ(got.pages, r.pages);
    EXPECT_EQ(got.read_whole, r.read_whole);
    EXPECT_EQ(page_breaks(printed()), r.pages);
    shown();
    os.errors.clear();
  }
}

TEST_F(PrintJob, AFileWhosePagesTheDestinationCutShortWasNotReadWhole) {
  std::string many;
  for (int i = 0; i < 4000; ++i) many += "line " + std::to_string(i) + "\n";
  os.files["F.TXT"].bytes = many;
  os.fail_writes_after = 5000;
  std::strcpy(rs->file.file_name, "F.TXT");
  const qv::file_outcome got = qv::print_file(*rs->svc, &rs->file);
  EXPECT_TRUE(rs->destination.failed);
  EXPECT_FALSE(got.read_whole);
  EXPECT_GE(got.pages, 1);
  EXPECT_LT(got.pages, 500) << "the pages stopped with the destination";
}

TEST(Percentage, ComputesInSinglePrecisionLikeTheRuleSays) {
  EXPECT_EQ(qv::percentage_of(999, 1000), 99.9f);
  EXPECT_EQ(qv::percentage_of(1, 3), static_cast<float>(1.0f / 3.0 * 100.0));
  EXPECT_EQ(qv::percentage_of(5, 0), 100.0f);
  // Byte totals past 4 GiB are not wrapped.
  EXPECT_EQ(qv::percentage_of(6000000000ull, 12000000000ll), 50.0f);
}

TEST(Percentage, FormatsExactlyAsPrintfDoes) {
  // Every tenth boundary and its neighbours, and values printf rounds to even.
  std::vector<float> values = {0.0f,   0.05f,   0.15f,    0.25f,    99.95f,    99.94999f,
                               100.0f, 9999.9f, 9999.95f, 10000.0f, 123456.7f, 1e9f};
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    values.push_back(static_cast<float>(seed % 1000001) / 10000.0f);
    values.push_back(qv::percentage_of(seed % 9973, 9973));
  }
  for (float v : values) {
    char expected[64], got[24];
    std::snprintf(expected, sizeof expected, "%6.1f%%", static_cast<double>(v));
    const size_t n = qv::format_percentage(got, v);
    ASSERT_STREQ(got, expected) << "value " << v;
    ASSERT_EQ(n, std::strlen(expected));
  }
}

TEST(Progress, OnATerminalWritesOnlyChangedText) {
  qv::scripted_platform os;
  auto console = std::make_unique<qv::out_stream>();
  qv::out_attach(console.get(), *os.record(), qv::console_handle);
  qv::progress_display p;
  // 10.0, 10.01, 10.04, 10.2 and 10.2 percent of 10000 bytes.
  qv::progress_begin(&p, true, 10000);
  for (uint64_t total : {1000, 1001, 1004, 1020, 1020})
    qv::progress_after_line(&p, console.get(), total);
  qv::out_flush(console.get());
  EXPECT_EQ(os.console, pct("  10.0") + pct("  10.2"));
  os.console.clear();
  qv::progress_begin(&p, false, 10000);
  for (uint64_t total : {1000, 1001}) qv::progress_after_line(&p, console.get(), total);
  qv::out_flush(console.get());
  EXPECT_EQ(os.console, pct("  10.0") + pct("  10.0")) << "elsewhere every update is written";
}

}  // namespace

namespace {

class Utf8PrintJob : public PrintJob {
 protected:
  void SetUp() override {
    PrintJob::SetUp();
    rs->file.encoding = qv::input_encoding::utf8;
  }
};

TEST_F(Utf8PrintJob, APieceNeverEndsInsideASequence) {
  // 998 letters, then e acute across the 999-byte cut: it moves whole to
  // the second piece, which starts on the same page line (no LF yet, so no
  // margin).
  const std::string console = print(std::string(998, 'a') + "\xc3\xa9\n");
  const std::string out = printed();
  // (The character set is selected right before it.)
  EXPECT_NE(out.find("   " + std::string(998, 'a') + "\x1bt\x01\x1b" + "6\x82\r\n"),
            std::string::npos);
  // The percentage counts the file's bytes: 998 of 1001, then all.
  EXPECT_NE(console.find(pct("  99.7") + pct(" 100.0")), std::string::npos) << visible(console);
}

TEST_F(Utf8PrintJob, ColumnsCountPrintedCharacters) {
  print("\xc3\xa9\tx\n\xe2\x80\xa6\ty\n");
  const std::string out = printed();
  EXPECT_NE(out.find("\x82       x\r\n"), std::string::npos) << "one column for e acute";
  EXPECT_NE(out.find("...     y\r\n"), std::string::npos) << "three for the ellipsis";
}

TEST_F(Utf8PrintJob, HeadersShowTheNameInThePrintersSet) {
  qv::scripted_file f;
  f.bytes = "x\n";
  os.files["CAF\xc3\xa9.TXT"] = f;
  std::strcpy(rs->file.file_name, "CAF\xc3\xa9.TXT");
  qv::print_file(*rs->svc, &rs->file);
  shown();
  EXPECT_NE(printed().find(std::string(59, ' ') + "CAF\x82.TXT\r\n"), std::string::npos);
}

}  // namespace
