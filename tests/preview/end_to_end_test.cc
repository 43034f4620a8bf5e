// SPDX-License-Identifier: Apache-2.0
// quivan-preview as a user runs it: the PDF read back with pdftotext -bbox
// (poppler-utils), the PNG files, the warnings and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace qv::preview {
namespace {

using namespace testing;

constexpr double pt = 72;  // PDF units per inch

struct word {
  int page;  // from 1
  std::string text;
  double x_min, y_min, x_max, y_max;
};

struct pdf_text {
  std::vector<std::pair<double, double>> pages;  // width, height
  std::vector<word> words;
  const word* find(int page, const std::string& text) const {
    for (const word& w : words)
      if (w.page == page && w.text == text) return &w;
    return nullptr;
  }
};

// The number in attribute `name`="..." of an element line, or NaN.
double attribute(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + "=\"");
  return at == std::string::npos ? std::nan("") : std::stod(line.substr(at + name.size() + 3));
}

pdf_text read_back(const std::string& pdf) {
  const process_result r = run_process({"/usr/bin/pdftotext", "-bbox", pdf, "-"}, {}, "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  pdf_text t;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) {
      t.pages.emplace_back(attribute(line, "width"), attribute(line, "height"));
    } else if (line.find("<word ") != std::string::npos) {
      const std::size_t open = line.find('>') + 1, close = line.find("</word>");
      t.words.push_back({static_cast<int>(t.pages.size()), line.substr(open, close - open),
                         attribute(line, "xMin"), attribute(line, "yMin"), attribute(line, "xMax"),
                         attribute(line, "yMax")});
    }
  }
  return t;
}

process_result preview(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QV_PREVIEW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, {"PATH=/usr/bin:/bin"}, "");
}

// The word starts at x inches and takes one cell of `pitch` inches for each
// character; its baseline at `baseline` inches lies inside its box, just
// above the bottom (the descent of the face).
void expect_at(const pdf_text& t, int page, const std::string& text, double x, double baseline,
               double pitch) {
  SCOPED_TRACE(text);
  const word* w = t.find(page, text);
  ASSERT_NE(w, nullptr) << "not on page " << page;
  EXPECT_NEAR(w->x_min, x * pt, 0.01);
  EXPECT_NEAR(w->x_max, (x + pitch * double(text.size())) * pt, 0.01);
  EXPECT_LT(w->y_min, baseline * pt);
  EXPECT_GT(w->y_max, baseline * pt);
  EXPECT_LT(w->y_max - baseline * pt, 3.0);
}

TEST(EndToEnd, EpsonStreamToPdf) {
  scratch_dir dir;
  formatter_bytes f;
  write_file(dir.file("job.SPL"),
             f.stream({{"alpha", "beta gamma", "caf\x82 \xc9\xcd\xbb"}, {"delta"}}));
  const process_result r = preview({dir.file("job.SPL")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "") << "nothing falls off an Epson page";
  const pdf_text t = read_back(dir.file("job.pdf"));
  ASSERT_EQ(t.pages.size(), 3u) << "a blank sheet, then the two pages";
  EXPECT_NEAR(t.pages[0].first, 8.5 * pt, 0.01);
  EXPECT_NEAR(t.pages[0].second, 11 * pt, 0.01);
  // Baselines lie 7/72 inch below the print position (the head's top pin).
  const double drop = 7.0 / 72;
  const double elite = 1.0 / 12;
  expect_at(t, 2, "alpha", 0, 0.75 + drop, elite);
  expect_at(t, 2, "gamma", 5.0 / 12, 0.75 + 28 / 216.0 + drop, elite);
  expect_at(t, 2, "Page", 7.0, 10.75 + drop, elite);
  expect_at(t, 3, "delta", 0, 0.75 + drop, elite);
  EXPECT_NE(t.find(2, "caf\u00e9"), nullptr) << "code page 437 read back as Unicode";
  EXPECT_NE(t.find(2, "\u2554\u2550\u2557"), nullptr);
}

TEST(EndToEnd, HpStreamOnePagePerSheet) {
  scratch_dir dir;
  formatter_bytes f;
  f.fam = family::hp;
  f.lines = 60;
  write_file(dir.file("job.SPL"), f.stream({{"one", "two"}}));
  const process_result r = preview({"-o", dir.file("hp.pdf"), dir.file("job.SPL")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "") << "every character of the page is on the paper";
  const pdf_text t = read_back(dir.file("hp.pdf"));
  ASSERT_EQ(t.pages.size(), 1u) << "no blank sheet before the page";
  // 4 columns of margin at 19.2 columns an inch from the logical page's
  // edge, 0.25 inch in.
  const double column = 1 / 19.2, left = 0.25 + 4 * column;
  expect_at(t, 1, "print", left, 0.59375, column);
  expect_at(t, 1, "one", left, 1.25, column);
  expect_at(t, 1, "two", left, 1.25 + 7 / 48.0, column);
  expect_at(t, 1, "Page", left + 128 * column, 10.75, column);
}

TEST(EndToEnd, WarnsOfTextOffThePaper) {
  // Two hundred characters at 10 a inch on a logical page of 8 inches.
  scratch_dir dir;
  write_file(dir.file("wide.pcl"),
             "\x1b"
             "E" +
                 std::string(200, 'x') + "\r\n\f");
  const process_result r = preview({"-o", dir.file("wide.pdf"), dir.file("wide.pcl")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "quivan-preview: warning: sheet 1: 120 characters outside the printable area: 120 "
            "past the right edge\n");
}

TEST(EndToEnd, PngPerSheetAndA4) {
  scratch_dir dir;
  write_file(dir.file("s.SPL"), formatter_bytes{}.stream({{"x"}}));
  const process_result r =
      preview({"--png", dir.file("img"), "--dpi", "50", "--paper=a4", dir.file("s.SPL")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(file_exists(dir.file("img/s-003.png")));
  for (const char* name : {"img/s-001.png", "img/s-002.png"}) {
    SCOPED_TRACE(name);
    const std::string png = read_file(dir.file(name));
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
      return (unsigned(static_cast<unsigned char>(png[at])) << 24) |
             (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
             (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) |
             unsigned(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 413u) << "210 mm at 50 dpi";
    EXPECT_EQ(be32(20), 585u) << "297 mm at 50 dpi";
  }
  const pdf_text t = read_back(dir.file("s.pdf"));
  ASSERT_EQ(t.pages.size(), 2u);
  EXPECT_NEAR(t.pages[1].first, 210 / 25.4 * pt, 0.01);
  EXPECT_NEAR(t.pages[1].second, 297 / 25.4 * pt, 0.01);
}

TEST(EndToEnd, NoPdfWritesTheImagesAlone) {
  scratch_dir dir;
  write_file(dir.file("s.SPL"), formatter_bytes{}.stream({{"x"}}));
  const process_result r = preview({"--no-pdf", "--png", dir.file("img"), dir.file("s.SPL")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(file_exists(dir.file("s.pdf")));
  // The formatter's first sheet stays blank: one bit a pixel; the text on
  // the second has gray edges: eight.
  const std::string blank = read_file(dir.file("img/s-001.png"));
  const std::string png = read_file(dir.file("img/s-002.png"));
  ASSERT_GE(blank.size(), 26u);
  ASSERT_GE(png.size(), 26u);
  EXPECT_EQ(static_cast<int>(blank[24]), 1);
  EXPECT_EQ(static_cast<int>(png[24]), 8);
  EXPECT_EQ(static_cast<int>(png[25]), 0) << "gray";
  // From standard input, with no PDF to name them after.
  const process_result in = run_process(
      {"/bin/sh", "-c", "exec " + std::string(QV_PREVIEW_BINARY) + " --no-pdf --png=img - <s.SPL"},
      {"PATH=/usr/bin:/bin"}, dir.path);
  ASSERT_EQ(in.exit_code, 0) << in.err;
  EXPECT_EQ(read_file(dir.file("img/sheet-002.png")), png);
}

TEST(EndToEnd, FailuresAndUsage) {
  scratch_dir dir;
  write_file(dir.file("s.SPL"), formatter_bytes{}.stream({{"x"}}));
  struct row {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string err_part;
  } rows[] = {
      {"a missing stream",
       {dir.file("none.SPL")},
       1,
       "cannot read '" + dir.file("none.SPL") + "': No such file"},
      {"an unknown option", {"--colour", "x"}, 2, "Try 'quivan-preview --help'"},
      {"an unwritable PDF", {"-o", dir.file("no/such/dir.pdf"), "/dev/null"}, 1, "cannot write"},
      {"a full disk",
       {"-o", "/dev/full", dir.file("s.SPL")},
       1,
       "cannot write /dev/full: No space left on device"},
      {"a stream that prints nothing",
       {"-o", dir.file("empty.pdf"), "/dev/null"},
       0,
       "the stream puts no sheet out"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const process_result p = preview(r.args);
    EXPECT_EQ(p.exit_code, r.exit_code);
    EXPECT_NE(p.err.find(r.err_part), std::string::npos) << p.err;
  }
  const process_result v = preview({"--version"});
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out.rfind("quivan-preview (QUIVAN) ", 0), 0u) << v.out;
  const process_result h = preview({"--help"});
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_NE(h.out.find("Usage: quivan-preview [options] STREAM"), std::string::npos);
}

// Every name in `dir` and its subdirectory img, hidden ones too, with the
// bytes of each file.
std::string listing(const scratch_dir& dir) {
  return run_process({"/bin/sh", "-c", "ls -AR . && cat ./* img/* 2>/dev/null | cksum"},
                     {"PATH=/usr/bin:/bin"}, dir.path)
      .out;
}

// An output that reaches the stream by any name is refused before anything
// is written: the stream and the directory stay as they were.
TEST(EndToEnd, RefusesAnOutputThatIsTheStream) {
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string refused;  // the output named in the message
  } rows[] = {
      {"the stream itself", {"-o", "s.SPL", "s.SPL"}, "'s.SPL'"},
      {"a link to the stream", {"-o", "link.pdf", "s.SPL"}, "'link.pdf'"},
      {"another name of the stream", {"-o", "hard.pdf", "s.SPL"}, "'hard.pdf'"},
      {"the stream by its default PDF name", {"s.pdf"}, "'s.pdf.pdf'"},
      {"a PNG file", {"-o", "new.pdf", "--png=img", "s.SPL"}, "'img/new-0001.png'"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_dir dir;
    const std::string stream = formatter_bytes{}.stream({{"x"}});
    write_file(dir.file("s.SPL"), stream);
    ASSERT_EQ(symlink("s.SPL", dir.file("link.pdf").c_str()), 0);
    ASSERT_EQ(link(dir.file("s.SPL").c_str(), dir.file("hard.pdf").c_str()), 0);
    ASSERT_EQ(symlink("s.SPL", dir.file("s.pdf").c_str()), 0);
    ASSERT_EQ(symlink("s.SPL", dir.file("s.pdf.pdf").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("img").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../s.SPL", dir.file("img/new-0001.png").c_str()), 0);
    const std::string before = listing(dir);
    std::vector<std::string> argv{QV_PREVIEW_BINARY};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    const process_result p = run_process(argv, {"PATH=/usr/bin:/bin"}, dir.path);
    EXPECT_EQ(p.exit_code, 2);
    EXPECT_EQ(p.err, "quivan-preview: the output " + r.refused + " is the stream itself\n");
    EXPECT_EQ(read_file(dir.file("s.SPL")), stream);
    EXPECT_EQ(listing(dir), before);
  }
}

// The PDF and the PNG files are written under temporary names and put in
// place at the end: a run that fails part way (here a file size limit)
// leaves the files of an earlier run as they were and nothing else; one
// that succeeds leaves its files and nothing else.
TEST(EndToEnd, AFailedRunLeavesNothingUnderTheRealNames) {
  scratch_dir dir;
  write_file(dir.file("s.SPL"), formatter_bytes{}.stream({{"x"}, {"y"}}));
  write_file(dir.file("s.pdf"), "an earlier preview");
  ASSERT_EQ(mkdir(dir.file("img").c_str(), 0755), 0);
  const std::string before = listing(dir);
  const process_result failed = run_process(
      {"/bin/sh", "-c",
       "trap '' XFSZ; ulimit -f 12; exec " + std::string(QV_PREVIEW_BINARY) + " --png=img s.SPL"},
      {"PATH=/usr/bin:/bin"}, dir.path);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err.rfind("quivan-preview: cannot write ", 0), 0u) << failed.err;
  EXPECT_EQ(failed.err.find("/."), std::string::npos) << "a temporary name: " << failed.err;
  EXPECT_NE(failed.err.find(": File too large"), std::string::npos) << failed.err;
  EXPECT_EQ(listing(dir), before);

  const process_result done = preview({"--png=" + dir.file("img"), dir.file("s.SPL")});
  ASSERT_EQ(done.exit_code, 0) << done.err;
  EXPECT_EQ(read_file(dir.file("s.pdf")).substr(0, 5), "%PDF-");
  const std::string names =
      run_process({"/bin/ls", "-A", ".", "img"}, {"PATH=/usr/bin:/bin"}, dir.path).out;
  EXPECT_EQ(names, ".:\nimg\ns.SPL\ns.pdf\n\nimg:\ns-001.png\ns-002.png\ns-003.png\n");
}

}  // namespace
}  // namespace qv::preview
