// SPDX-License-Identifier: Apache-2.0
// The interpreters fed in pieces: the sheets are the same however the stream
// is cut, a sheet that never ends keeps a bounded number of characters, and
// the program renders a stream longer than its buffer sheet by sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "preview/interpret.h"
#include "support.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

using namespace testing;
using namespace std::string_literals;

// Every field of every sheet, floating-point values exactly, so that two
// layouts compare equal only when they are.
std::string describe(const layout& l) {
  std::string out;
  char buf[160];
  for (std::size_t i = 0; i < l.sheets.size(); ++i) {
    const sheet& s = l.sheets[i];
    std::snprintf(buf, sizeof buf,
                  "sheet %zu %a x %a [%a %a %a %a] out %ld %ld %ld %ld kept %ld/%ld\n", i + 1,
                  s.width, s.height, s.printable.left, s.printable.top, s.printable.right,
                  s.printable.bottom, s.outside.left, s.outside.right, s.outside.top,
                  s.outside.bottom, s.characters_kept, s.characters_dropped);
    out += buf;
    for (const text_run& r : s.runs) {
      std::snprintf(buf, sizeof buf, "  %a %a %a %a %a %d%d%d ", r.x, r.top, r.baseline, r.pitch,
                    r.height, r.bold, r.italic, r.underline);
      out += buf + ascii(r.text) + "\n";
    }
    for (const dot_image& im : s.images) {
      unsigned long hash = 14695981039346656037ul;  // FNV-1a of the dots
      for (std::uint8_t b : im.bits) hash = (hash ^ b) * 1099511628211ul;
      std::snprintf(buf, sizeof buf, "  image %a %a %a %a %zu x %zu %lx\n", im.x, im.top,
                    im.dot_width, im.dot_height, im.width, im.rows, hash);
      out += buf;
    }
  }
  return out + "not kept " + std::to_string(l.sheets_not_kept) + "\n";
}

// The stream fed in the given pieces (their sizes, the last one repeated).
layout in_pieces(const std::string& stream, family fam, const std::vector<std::size_t>& sizes) {
  layout l;
  l.fam = fam;
  layout_sink sink(l);
  stream_interpreter printer(fam, letter_paper, sink);
  std::size_t at = 0;
  for (std::size_t k = 0; at < stream.size(); ++k) {
    const std::size_t n = sizes[std::min(k, sizes.size() - 1)];
    printer.feed(std::string_view(stream).substr(at, n));
    at += n;
  }
  printer.finish();
  return l;
}

std::string ascii_image(std::size_t columns) {
  std::string data;
  for (std::size_t i = 0; i < columns; ++i) data += static_cast<char>("\x1b\x0c\n\r@AB"[i % 7]);
  return data;
}

struct stream_case {
  const char* name;
  family fam;
  std::string bytes;
};

std::vector<stream_case> streams() {
  formatter_bytes epson, ibm, hp;
  ibm.fam = family::ibm;
  hp.fam = family::hp;
  hp.lines = epson.lines = ibm.lines = 20;
  const std::vector<std::vector<std::string>> pages{
      {"first page", "\tafter a tab"}, {"second page"}, {std::string(150, 'w')}};
  return {
      {"the formatter's Epson pages", family::epson, epson.stream(pages)},
      {"the formatter's Proprinter pages", family::ibm, ibm.stream(pages)},
      {"the formatter's LaserJet pages", family::hp, hp.stream(pages)},
      {"Epson sequences with parameters, lists and data", family::epson,
       "\x1b@\x1b"
       "C\x00\x06\x1b"
       "3\x18\x1b"
       "B\x02\x05\x09\x00\x1b"
       "D\x04\x08\x10\x00"
       "top\x0b"
       "tab\x1b"
       "E\x1b"
       "4bold italic\x1b"
       "5\x1b"
       "F\r\n"
       "\x1b*\x01\x2c\x01" +
           ascii_image(300) +
           "after the image\x1b"
           "J\x40"
           "\x1b$\x10\x00"
           "moved\x1b"
           "K\x05\x00"
           "\x1b\x0c\n\r@"
           "\x1b!\x38"
           "master\x1b!\x00\f"
           "\x1b(t\x03\x00\x01\x02\x03"
           "x\x1b"
           "C\x02\x1b"
           "B\x03\x07\x07z\x1b"
           "*\x01\x10"s},
      {"Proprinter sequences with parameters, lists and data", family::ibm,
       "\x1b:twelve\x12\r\n\x1b\\\x05\x00\x01\x1b\x0c\x0a\x02"
       "\x1b"
       "X\x05\x30margins\r\n"
       "\x1b%Gitalic\x1b%H\x1b[T\x04\x00\x01\x02\x03\x04"
       "\x1b"
       "B\x01\x03\x00\x0b\x0b"
       "tab"
       "\x1b"
       "A\x0c\x1b"
       "2\n\n\x1b"
       "5\x01"
       "auto\r"
       "\x1b"
       "C\x00\x02\f\x1b"
       "K\x03\x00"
       "\x1b\x1b\x1b"
       "\x1b\\\x09"s},
      {"Bit images between text", family::epson,
       "text\r\n\x1b*\x01\x04\x00\x81\x42\x24\x18\r\x1bJ\x18\x1b*\x00\x02\x00\xff\x01"
       "\x1bK\x03\x00\x01\x02\x03 more\x1bL\x01\x00\x80\f"s},
      {"Proprinter bit images", family::ibm,
       "text\x1bL\x02\x00\x0f\xf0\r\x1b\x33\x18\n\x1bK\x01\x00\xff\x1bZ\x01\x00\x01\f"s},
      {"PCL raster in every mode", family::hp,
       "\x1b"
       "E\x1b&l0E\x1b*t300R\x1b*p0x0Y\x1b*r1A\x1b*b2M\x1b*b3W\x02\xf0\x0f\xff"
       "\x1b*b3M\x1b*b2W\x01\x55\x1b*b2Y\x1b*b4W\x00\x80\x01\x01\x1b*b0W"
       "\x1b*b1M\x1b*b4W\x02\xaa\x00\x0f\x1b*b0M\x1b*b2W\x81\x18\x1b*rB"
       "text\x1b*t150R\x1b*r0A\x1b*b1W\xf0\x1b*rC\f"s},
      {"PCL commands, data, PJL, HP-GL/2 and display functions", family::hp,
       "\x1b%-12345X@PJL JOB NAME=\"x\"\r\n@PJL ENTER LANGUAGE=PCL\r\n\x1b"
       "E"
       "\x1b(s0p16.66h8.5v0s3b4099T\x1b&l6d0e66F\x1b&a4l0000000540v+3.25H"
       "first\r\n\x1b*b12Wdata\x1b\x0c\r\nbytes\x1b&d0Dunder\x1b&d@ \x1b&k2G"
       "\x1b%0BIN;PA10,10;LB\x1b%0+1B\x1b%-000000000000000000000000000001A"
       "after HP-GL\x1b"
       "Ydisplay\r\x1b&\x1bZ"
       "\x0e\x0fwrap\x1b&s0C"s +
           std::string(200, 'v') +
           "\f\x1b&a-2R\x1b=\x1b"
           "9x\x1b&p3Xa\x1b"
           "b"
           "\x1b%-12345X@PJ"s},
  };
}

TEST(StreamInPieces, SameSheetsHoweverTheStreamIsCut) {
  std::mt19937 random(20261224);
  for (const stream_case& c : streams()) {
    SCOPED_TRACE(c.name);
    const std::string whole = describe(interpret(c.bytes, c.fam, letter_paper));
    ASSERT_NE(whole.find("  "), std::string::npos) << "the stream prints nothing";
    const std::string name = c.name;
    if (name.find("image") != std::string::npos || name.find("raster") != std::string::npos) {
      EXPECT_NE(whole.find("  image"), std::string::npos) << whole;
    }
    EXPECT_EQ(describe(in_pieces(c.bytes, c.fam, {1})), whole) << "byte by byte";
    for (std::size_t most : {7u, 300u, 5000u}) {
      std::vector<std::size_t> sizes;
      for (std::size_t sum = 0; sum < c.bytes.size(); sum += sizes.back())
        sizes.push_back(std::uniform_int_distribution<std::size_t>(1, most)(random));
      EXPECT_EQ(describe(in_pieces(c.bytes, c.fam, sizes)), whole) << "pieces up to " << most;
    }
    // Two pieces, cut at every place.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
      if (describe(in_pieces(c.bytes, c.fam, {cut, c.bytes.size()})) != whole) {
        ADD_FAILURE() << "cut after byte " << cut;
        break;
      }
  }
}

TEST(StreamInPieces, ASheetThatNeverEndsKeepsABoundedNumberOfCharacters) {
  // The same three characters printed over and over on one line, never a
  // form feed: what the sheet keeps stops at the bound, the rest is counted.
  const long placed = max_characters_per_sheet + 2500;
  std::string overprint;
  for (long i = 0; i < placed / 5; ++i) overprint += "abcde\r";
  struct row {
    const char* name;
    family fam;
    std::string setup;
  } rows[] = {
      {"Epson", family::epson, "\x1b@"},
      {"Proprinter", family::ibm, ""},
      {"LaserJet", family::hp,
       "\x1b"
       "E"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const layout l = interpret(r.setup + overprint + "\fnext\f", r.fam, letter_paper);
    ASSERT_EQ(l.sheets.size(), 2u);
    const sheet& s = l.sheets[0];
    EXPECT_EQ(s.characters_kept, max_characters_per_sheet);
    EXPECT_EQ(s.characters_dropped, placed - max_characters_per_sheet);
    long in_runs = 0;
    for (const text_run& run : s.runs) in_runs += static_cast<long>(run.text.size());
    EXPECT_EQ(in_runs, max_characters_per_sheet);
    EXPECT_EQ(sheet_warning(s, 1),
              "sheet 1: 2500 characters past the 100000 a sheet holds are "
              "not shown");
    // The next sheet starts empty again.
    EXPECT_EQ(l.sheets[1].characters_dropped, 0);
    EXPECT_NE(find_run(l.sheets[1], U"next"), nullptr);
    EXPECT_EQ(sheet_warning(l.sheets[1], 2), "");
  }
}

// Graphics that never leave the sheet (a one-column bit image printed over
// and over at one place) are kept up to the sheet's room, records included,
// and counted past it.
TEST(StreamInPieces, ASheetOfEndlessGraphicsKeepsBoundedRoom) {
  const std::string pass = "\x1b*\x01\x01\x00\xff\r"s;
  std::string stream;
  const std::size_t passes = max_image_bytes_per_sheet / sizeof(dot_image) + 1000;
  stream.reserve(passes * pass.size());
  for (std::size_t i = 0; i < passes; ++i) stream += pass;
  const layout l = interpret(stream, family::epson, letter_paper);
  ASSERT_EQ(l.sheets.size(), 1u);
  const sheet& s = l.sheets[0];
  EXPECT_LE(s.image_bytes, max_image_bytes_per_sheet);
  EXPECT_GT(s.image_bytes, max_image_bytes_per_sheet - sizeof(dot_image) - 8);
  EXPECT_GT(s.image_rows_dropped, 0u);
  std::size_t rows = 0;
  for (const dot_image& im : s.images) rows += im.rows;
  EXPECT_EQ(rows + s.image_rows_dropped, 8 * passes);
  EXPECT_NE(sheet_warning(s, 1).find("rows of graphics past the 64 MiB"), std::string::npos);
}

TEST(StreamInPieces, WarningOfASheetBothOutsideAndFull) {
  sheet s;
  s.outside.right = 3;
  s.characters_dropped = 1;
  EXPECT_EQ(sheet_warning(s, 7),
            "sheet 7: 3 characters outside the printable area: 3 past the right edge; 1 "
            "character past the 100000 a sheet holds are not shown");
  s.image_rows_dropped = 2;
  EXPECT_EQ(sheet_warning(s, 7),
            "sheet 7: 3 characters outside the printable area: 3 past the right edge; 1 "
            "character past the 100000 a sheet holds are not shown; 2 rows of graphics past the "
            "64 MiB a sheet holds are not shown");
  sheet graphics_only;
  graphics_only.image_rows_dropped = 1;
  EXPECT_EQ(sheet_warning(graphics_only, 1),
            "sheet 1: 1 row of graphics past the 64 MiB a sheet holds are not shown");
}

// The program reads the stream through a buffer far shorter than the stream:
// the PDF has the sheets and the warnings of the whole stream read at once.
TEST(StreamInPieces, TheProgramRendersAStreamLongerThanItsBuffer) {
  std::vector<std::vector<std::string>> pages(60);
  int n = 0;
  for (auto& page : pages)
    for (int i = 0; i < 75; ++i)
      page.push_back(std::to_string(100000 + ++n) +
                     " The quick brown fox jumps over the lazy dog.");
  for (family fam : {family::epson, family::hp}) {
    SCOPED_TRACE(family_name(fam));
    formatter_bytes f;
    f.fam = fam;
    const std::string stream = f.stream(pages);
    ASSERT_GT(stream.size(), 3 * detection_head);
    const layout whole = interpret(stream, std::nullopt, letter_paper);
    if (fam == family::epson) {
      EXPECT_EQ(whole.sheets.size(), pages.size() + 1) << "and the blank one";
    }

    scratch_dir dir;
    write_file(dir.file("s.SPL"), stream);
    const process_result r =
        run_process({QV_PREVIEW_BINARY, "-o", dir.file("s.pdf"), dir.file("s.SPL")},
                    {"PATH=/usr/bin:/bin"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string warnings;
    for (const std::string& w : outside_warnings(whole))
      warnings += "quivan-preview: warning: " + w + "\n";
    EXPECT_EQ(r.err, warnings);
    const process_result info = run_process({"/usr/bin/pdfinfo", dir.file("s.pdf")}, {}, "");
    ASSERT_EQ(info.exit_code, 0) << info.err;
    const std::size_t pages = info.out.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info.out;
    EXPECT_EQ(std::stoul(info.out.substr(pages + 6)), whole.sheets.size());
  }
}

}  // namespace
}  // namespace qv::preview
