// SPDX-License-Identifier: Apache-2.0
// Page images end to end: the known picture (a frame one inch in from the
// sheet's edges, bars and gray patches inside) sent to each family's
// printer as PWG raster, Apple raster, PNG (gray and colour) and JPEG, the way clients send
// them. Every job completes; its stream holds nothing but the family's
// graphics commands (no text, no other command); read back by the preview,
// the frame stands where the picture has it (a PNG or JPEG fitted to the
// printable area, as print-scaling auto does), within 1/60 inch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_server.h"
#include "frame_sides.h"
#include "graphics/raster_language.h"
#include "picture_documents.h"
#include "preview/escp_commands.h"
#include "preview/interpret.h"
#include "preview/pcl_syntax.h"
#include "printer/family.h"
#include "support/whole_stream.h"

namespace {

using qv::family_id;
using qvtest::app_server;
using qvtest::job_outcome;

// Where the frame's outer edges stand, in inches: the first and last
// columns (rows) of the family's grid that are black over most of the
// frame's sides.
struct frame_edges {
  double left = -1, top = -1, right = -1, bottom = -1;
};

frame_edges find_frame(const qv::preview::sheet& s, int dpi_x, int dpi_y) {
  const int w = static_cast<int>(8.5 * dpi_x), h = 11 * dpi_y;
  const std::vector<char> black = qvtest::black_grid(s, 8.5, 11, dpi_x, dpi_y);
  // A side of the frame: black in 80 percent of the grid between 2 and 6.5
  // inches across (between 2 and 9 inches down), where no bar reaches all.
  auto column_is_side = [&](int x) {
    int n = 0, of = 0;
    for (int y = 2 * dpi_y; y < 9 * dpi_y; ++y, ++of) n += black[y * w + x];
    return n * 5 >= of * 4;
  };
  auto row_is_side = [&](int y) {
    int n = 0, of = 0;
    for (int x = 2 * dpi_x; x < static_cast<int>(6.5 * dpi_x); ++x, ++of) n += black[y * w + x];
    return n * 5 >= of * 4;
  };
  frame_edges e;
  for (int x = 0; x < w; ++x)
    if (column_is_side(x)) {
      if (e.left < 0) e.left = double(x) / dpi_x;
      e.right = double(x + 1) / dpi_x;
    }
  for (int y = 0; y < h; ++y)
    if (row_is_side(y)) {
      if (e.top < 0) e.top = double(y) / dpi_y;
      e.bottom = double(y + 1) / dpi_y;
    }
  return e;
}

// What of the stream is not the family's graphics: text, other control
// codes, other commands. Empty when it is graphics only.
std::string not_graphics(family_id fam, const std::string& stream) {
  std::string found;
  if (fam == family_id::hp) {
    struct only_raster : qv::preview::pcl_handler {
      std::string* found;
      void text(unsigned char c) override { *found += "text " + std::to_string(c) + "; "; }
      void control(unsigned char c) override {
        if (c != '\f') *found += "control " + std::to_string(c) + "; ";
      }
      void escape(char c) override {
        if (c != 'E') *found += std::string("ESC ") + c + "; ";
      }
      void command(const qv::preview::pcl_command& c) override {
        static const std::set<std::string> raster = {"&lA", "&lE", "*tR", "*pX", "*pY",
                                                     "*rA", "*rB", "*bM", "*bW", "*bY"};
        const std::string key{c.introducer, c.group, c.parameter};
        if (!raster.count(key)) *found += "ESC " + key + "; ";
      }
      void display(unsigned char) override { *found += "display; "; }
    } handler;
    handler.found = &found;
    qv::preview::parse_pcl(stream, handler);
    return found;
  }
  const std::string commands = fam == family_id::ibm ? "C3L" : "@C3J*";
  for (std::size_t i = 0; i < stream.size();) {
    const unsigned char c = static_cast<unsigned char>(stream[i]);
    if (c == 0x1B) {
      const std::size_t n = qv::preview::escape_length(fam, stream, i);
      if (i + 1 >= stream.size() || commands.find(stream[i + 1]) == std::string::npos)
        found += "ESC at " + std::to_string(i) + "; ";
      i += n;
      continue;
    }
    if (c != '\r' && c != '\f' && !(c == '\n' && fam == family_id::ibm))
      found += "byte " + std::to_string(c) + " at " + std::to_string(i) + "; ";
    ++i;
  }
  return found;
}

// The application's fixture: a server, and a file:// device directory per
// printer.
class RasterJobs : public qvtest::PrinterApp {};

// What the printers tell clients: the page-image formats and no PDF, the
// family's resolution of its graphics (the default) and 150 and 300 dpi
// square for clients built for square dots, 8-bit gray, and the media each
// family takes.
TEST_F(RasterJobs, PrintersAdvertiseTheFormatsResolutionsAndMediaTheyPrint) {
  const struct {
    const char* printer;
    const char* driver;
    const char* resolution;
    const char* urf_resolution;
    const char* media;
  } rows[] = {
      {"lx300", "quivan_epson", "120x72dpi,150dpi,300dpi", "RS150-300",
       "na_letter_8.5x11in,iso_a4_210x297mm,custom_continuous_8.5x11in,"
       "na_fanfold-eur_8.5x12in"},
      {"proprinter", "quivan_ibm", "120x72dpi,150dpi,300dpi", "RS150-300",
       "na_letter_8.5x11in,iso_a4_210x297mm,custom_continuous_8.5x11in,"
       "na_fanfold-eur_8.5x12in"},
      {"laserjet", "quivan_hp", "150dpi,300dpi", "RS150-300",
       "na_letter_8.5x11in,iso_a4_210x297mm"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.printer);
    add(r.printer, r.driver);
    const std::string formats = printer_attribute(*server_, r.printer, "document-format-supported");
    for (const char* f : {"image/pwg-raster", "image/urf", "image/jpeg", "image/png", "text/plain"})
      EXPECT_NE(formats.find(f), std::string::npos) << f << " in " << formats;
    EXPECT_EQ(formats.find("application/pdf"), std::string::npos) << formats;
    EXPECT_EQ(printer_attribute(*server_, r.printer, "pwg-raster-document-resolution-supported"),
              r.resolution);
    EXPECT_EQ(printer_attribute(*server_, r.printer, "printer-resolution-supported"), r.resolution);
    // The family's own grid is the default.
    const qv::graphics::raster_language& lang =
        qv::graphics::raster_language_of(qv::family_by_name(r.driver + 7)->id);
    EXPECT_EQ(printer_attribute(*server_, r.printer, "printer-resolution-default"),
              lang.dpi_x == lang.dpi_y
                  ? std::to_string(lang.dpi_x) + "dpi"
                  : std::to_string(lang.dpi_x) + "x" + std::to_string(lang.dpi_y) + "dpi");
    EXPECT_EQ(printer_attribute(*server_, r.printer, "pwg-raster-document-type-supported"),
              "sgray_8");
    const std::string urf = printer_attribute(*server_, r.printer, "urf-supported");
    EXPECT_NE(urf.find(r.urf_resolution), std::string::npos) << urf;
    EXPECT_NE(urf.find("W8"), std::string::npos) << urf;
    EXPECT_EQ(printer_attribute(*server_, r.printer, "media-supported"), r.media);
  }
}

// The job's media sets the form: its length on the dot-matrix printers,
// the page size on the LaserJet.
TEST_F(RasterJobs, TheJobsMediaSetsTheForm) {
  add("lx300", "quivan_epson");
  add("proprinter", "quivan_ibm");
  add("laserjet", "quivan_hp");
  const std::string picture = qvtest::png_picture(50);
  const struct {
    const char* printer;
    const char* media;
    std::string start;  // the stream's first bytes
  } rows[] = {
      {"lx300", "na_fanfold-eur_8.5x12in", std::string("\x1b@\x1b\x43\x00\x0c", 6)},
      {"lx300", "na_letter_8.5x11in", std::string("\x1b@\x1b\x43\x00\x0b", 6)},
      {"proprinter", "custom_continuous_8.5x11in", std::string("\x1b\x43\x00\x0b", 4)},
      {"proprinter", "iso_a4_210x297mm", std::string("\x1b\x33\x19\x1b\x43\x65", 6)},
      {"laserjet", "iso_a4_210x297mm",
       "\x1b"
       "E\x1b&l26A\x1b&l0E"},
      {"laserjet", "na_letter_8.5x11in",
       "\x1b"
       "E\x1b&l2A\x1b&l0E"},
  };
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.printer) + " " + r.media);
    const std::string name = "form" + std::to_string(++n);
    const job_outcome job =
        print(r.printer, picture, name, {{"media", r.media, false}}, "image/png");
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
    EXPECT_EQ(output(r.printer, name).substr(0, r.start.size()), r.start);
  }
}

TEST_F(RasterJobs, EveryClientFormatPrintsTheFrameWhereThePictureHasIt) {
  const struct {
    const char* printer;
    const char* driver;
    family_id fam;
    int urf_dpi;  // what the printer's urf-supported lets an Apple client send
  } printers[] = {
      {"lx300", "quivan_epson", family_id::epson, 150},
      {"proprinter", "quivan_ibm", family_id::ibm, 150},
      {"laserjet", "quivan_hp", family_id::hp, 300},
  };
  for (const auto& p : printers) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    const qv::graphics::raster_language& lang = qv::graphics::raster_language_of(p.fam);
    const struct {
      const char* name;
      const char* format;
      std::string document;
      std::size_t sheets = 1;
      // A picture (PNG, JPEG) is fitted to the printable area by the
      // default print-scaling, auto; a raster page stands as it is.
      bool fitted = false;
    } documents[] = {
        {"pwg", "image/pwg-raster", qvtest::pwg_picture(lang.dpi_x, lang.dpi_y)},
        {"urf", "image/urf", qvtest::urf_picture(p.urf_dpi)},
        {"png", "image/png", qvtest::png_picture(100), 1, true},
        {"jpeg", "image/jpeg", qvtest::jpeg_picture(100), 1, true},
        {"pwg-2", "image/pwg-raster", qvtest::pwg_picture(lang.dpi_x, lang.dpi_y, 2), 2},
        // The square resolutions every family advertises.
        {"pwg-150", "image/pwg-raster", qvtest::pwg_picture(150, 150)},
        {"pwg-300", "image/pwg-raster", qvtest::pwg_picture(300, 300)},
        {"png-colour", "image/png", qvtest::png_picture(100, true), 1, true},
        // More pixels than the page has dots: reduced as they are decoded.
        {"png-600", "image/png", qvtest::png_picture(600), 1, true},
        {"jpeg-600", "image/jpeg", qvtest::jpeg_picture(600), 1, true},
        // Decoded whole by libjpeg, within the image memory.
        {"jpeg-progressive", "image/jpeg", qvtest::jpeg_picture(300, true), 1, true},
    };
    for (const auto& d : documents) {
      SCOPED_TRACE(d.name);
      const job_outcome job = print(p.printer, d.document, d.name, {}, d.format);
      ASSERT_EQ(job.status, IPP_STATUS_OK);
      ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
      const std::string stream = output(p.printer, d.name);
      EXPECT_EQ(not_graphics(p.fam, stream), "");
      const qv::preview::layout l =
          qv::preview::interpret(stream, p.fam, qv::preview::letter_paper);
      ASSERT_EQ(l.sheets.size(), d.sheets);
      for (const qv::preview::sheet& sheet : l.sheets) {
        EXPECT_TRUE(sheet.runs.empty());
        const frame_edges e = find_frame(sheet, lang.dpi_x, lang.dpi_y);
        std::printf("%s %s: %zu bytes, frame %.4f %.4f %.4f %.4f\n", p.printer, d.name,
                    stream.size(), e.left, e.top, e.right, e.bottom);
        const double near = 1.0 / 60;
        double scale = 1, left = 0, top = 0;
        if (d.fitted) {
          const qv::even_margins m = qv::even_margins_of(qv::family_of(p.fam));
          const double across = 8.5 - 2 * m.left_right / 2540.0;
          const double down = 11 - 2 * m.bottom_top / 2540.0;
          scale = std::min(across / 8.5, down / 11);
          left = (8.5 - 8.5 * scale) / 2;
          top = (11 - 11 * scale) / 2;
        }
        EXPECT_NEAR(e.left, left + 1.0 * scale, near);
        EXPECT_NEAR(e.top, top + 1.0 * scale, near);
        EXPECT_NEAR(e.right, left + 7.5 * scale, near);
        EXPECT_NEAR(e.bottom, top + 10.0 * scale, near);
      }
    }
  }
}

// A PWG raster of any of the pixel types a client may send, 1 or 8 bits of
// black or gray, advertised or not, prints the frame where the picture has
// it: not blank, not inverted, not a stripe of misread lines.
TEST_F(RasterJobs, EveryBlackAndGrayRasterTypePrintsTheFrame) {
  const struct {
    const char* printer;
    const char* driver;
    family_id fam;
    int dpi;
  } printers[] = {
      {"lx300", "quivan_epson", family_id::epson, 120},
      {"laserjet", "quivan_hp", family_id::hp, 300},
  };
  for (const auto& p : printers) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    const qv::graphics::raster_language& lang = qv::graphics::raster_language_of(p.fam);
    for (const char* type : {"black_1", "sgray_1", "black_8", "sgray_8"}) {
      SCOPED_TRACE(type);
      const job_outcome job =
          print(p.printer, qvtest::pwg_picture_typed(type, p.dpi), type, {}, "image/pwg-raster");
      ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
      const std::string stream = output(p.printer, type);
      EXPECT_EQ(not_graphics(p.fam, stream), "");
      const qv::preview::layout l =
          qv::preview::interpret(stream, p.fam, qv::preview::letter_paper);
      ASSERT_EQ(l.sheets.size(), 1u);
      const frame_edges e = find_frame(l.sheets[0], lang.dpi_x, lang.dpi_y);
      const double near = 1.0 / 60;
      EXPECT_NEAR(e.left, 1.0, near);
      EXPECT_NEAR(e.top, 1.0, near);
      EXPECT_NEAR(e.right, 7.5, near);
      EXPECT_NEAR(e.bottom, 10.0, near);
    }
  }
}

// A sheet's black dots, each by its centre in inches.
struct dot_place {
  double x, y;
};
std::vector<dot_place> black_dots(const qv::preview::sheet& s) {
  std::vector<dot_place> dots;
  for (const qv::preview::dot_image& im : s.images)
    for (std::size_t r = 0; r < im.rows; ++r)
      for (std::size_t c = 0; c < im.width; ++c)
        if (im.dot(c, r))
          dots.push_back({im.x + (c + 0.5) * im.dot_width, im.top + (r + 0.5) * im.dot_height});
  return dots;
}

// A few small marks on a white letter page, a tenth of an inch square,
// from near the top of the sheet to near its bottom and side to side
// (inside what every printer reaches): the centres, inches.
constexpr dot_place marks[] = {{1.0, 0.3}, {7.0, 0.3},  {4.0, 3.0}, {2.0, 5.5},
                               {6.0, 8.0}, {1.0, 10.5}, {7.0, 10.5}};
constexpr double mark_half = 0.05;

qv::test::gray_image marks_image(int dpi) {
  qv::test::gray_image g;
  g.width = static_cast<std::size_t>(8.5 * dpi);
  g.height = static_cast<std::size_t>(11 * dpi);
  g.pixels.assign(g.width * g.height, 255);
  for (const dot_place& m : marks)
    for (std::size_t y = 0; y < g.height; ++y)
      for (std::size_t x = 0; x < g.width; ++x) {
        const double cx = (x + 0.5) / dpi, cy = (y + 0.5) / dpi;
        if (std::fabs(cx - m.x) < mark_half && std::fabs(cy - m.y) < mark_half)
          g.pixels[y * g.width + x] = 0;
      }
  return g;
}

// A JPEG or PNG of a page, low in resolution and sparse, prints its marks
// where they are on the sheet and nothing elsewhere, whether it records its
// resolution or not: the image laid out on the page as a page, not
// stretched down a grid of dots taller than wide, nor its edges cut off.
TEST_F(RasterJobs, ASparseLowResolutionImagePrintsItsMarksWhereTheyAre) {
  const struct {
    const char* printer;
    const char* driver;
    family_id fam;
  } printers[] = {
      {"lx300", "quivan_epson", family_id::epson},
      {"proprinter", "quivan_ibm", family_id::ibm},
      {"laserjet", "quivan_hp", family_id::hp},
  };
  const qv::test::gray_image page = marks_image(50);
  // A dot belongs to a mark when its centre is within `near` of the mark's
  // square: a dot of the coarsest grid and a pixel of the image, or for a
  // JPEG, whose compression rings faintly around an edge, a block of its
  // eight pixels.
  const double dot_and_pixel = 1.0 / 72 + 1.0 / 50, jpeg_block = 8.0 / 50;
  const struct {
    const char* name;
    const char* format;
    std::string document;
    double near;
  } documents[] = {
      {"png-no-resolution", "image/png", qvtest::png_image(page, 0, qvtest::png_pixels::gray_8),
       dot_and_pixel},
      {"png-50ppi", "image/png", qvtest::png_image(page, 50, qvtest::png_pixels::gray_8),
       dot_and_pixel},
      {"png-1-bit", "image/png", qvtest::png_image(page, 0, qvtest::png_pixels::gray_1),
       dot_and_pixel},
      {"png-colour", "image/png", qvtest::png_image(page, 0, qvtest::png_pixels::rgb),
       dot_and_pixel},
      {"jpeg-no-resolution", "image/jpeg", qvtest::jpeg_image(page, 0), jpeg_block},
  };
  for (const auto& p : printers) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    for (const auto& d : documents) {
      SCOPED_TRACE(d.name);
      // The page image filling the sheet it was made for: the marks at
      // their places (auto would fit it inside the printer's margins).
      const job_outcome job =
          print(p.printer, d.document, d.name, {{"print-scaling", "fill", false}}, d.format);
      ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
      const std::string stream = output(p.printer, d.name);
      const qv::preview::layout l =
          qv::preview::interpret(stream, p.fam, qv::preview::letter_paper);
      ASSERT_EQ(l.sheets.size(), 1u);
      const std::vector<dot_place> dots = black_dots(l.sheets[0]);
      std::vector<int> at_mark(std::size(marks), 0);
      int elsewhere = 0;
      for (const dot_place& dot : dots) {
        bool on_a_mark = false;
        for (std::size_t m = 0; m < std::size(marks); ++m)
          if (std::fabs(dot.x - marks[m].x) <= mark_half + d.near &&
              std::fabs(dot.y - marks[m].y) <= mark_half + d.near) {
            ++at_mark[m];
            on_a_mark = true;
          }
        if (!on_a_mark && ++elsewhere <= 3)
          ADD_FAILURE() << "a dot at " << dot.x << ", " << dot.y << " inches, on no mark";
      }
      EXPECT_EQ(elsewhere, 0) << "dots on no mark, of " << dots.size();
      for (std::size_t m = 0; m < std::size(marks); ++m)
        EXPECT_GT(at_mark[m], 0) << "no dot on the mark at " << marks[m].x << ", " << marks[m].y;
    }
  }
}

// A JPEG or PNG that cannot be read ends the job aborted, saying why, and
// sends the printer nothing.
TEST_F(RasterJobs, AnUnreadableImageAbortsTheJobWithTheReason) {
  add("lx300", "quivan_epson");
  const std::string png = qvtest::png_image(marks_image(50), 0, qvtest::png_pixels::gray_8);
  const std::string jpeg = qvtest::jpeg_image(marks_image(50), 0);
  const struct {
    const char* name;
    const char* format;
    std::string document;
    const char* message;
  } rows[] = {
      {"png-cut", "image/png", png.substr(0, png.size() / 2), "Unable to read the PNG image: "},
      {"jpeg-cut", "image/jpeg", jpeg.substr(0, 200), "Unable to read the JPEG image: "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const job_outcome job = print("lx300", r.document, r.name, {}, r.format);
    EXPECT_EQ(job.state, IPP_JSTATE_ABORTED) << server_->log();
    EXPECT_EQ(job.message.rfind(r.message, 0), 0u) << job.message;
    EXPECT_EQ(output("lx300", r.name), "");
  }
}

}  // namespace
