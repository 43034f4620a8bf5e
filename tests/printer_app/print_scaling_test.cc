// SPDX-License-Identifier: Apache-2.0
// The printers' unprinted margins as clients read them, and pictures laid
// out by print-scaling inside them: the edge picture (two frames, 0.125 and
// 0.5 inch in from its edges) as PNG and JPEG, Letter and A4, on Letter
// and A4 sheets of each family. Read back by the preview, the frames stand
// where the scaling puts them, within 1/60 inch (and half a dot more down
// the dot-matrix printers' 72-dpi grid), and with `auto` the whole
// picture lands inside what the printer reaches.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_server.h"
#include "frame_sides.h"
#include "graphics/raster_language.h"
#include "picture_documents.h"
#include "preview/interpret.h"
#include "printer/family.h"
#include "support/frame_picture.h"
#include "support/whole_stream.h"

namespace {

using qv::family_id;
using qvtest::app_server;
using qvtest::job_outcome;

constexpr double letter_w = 8.5, letter_h = 11, a4_w = 210 / 25.4, a4_h = 297 / 25.4;

// The outermost sides of the frames on a sheet read back on `paper`.
qvtest::sides frame_sides(const qv::preview::sheet& s, const qv::preview::paper& paper, int dpi_x,
                          int dpi_y) {
  return qvtest::outer_sides(qvtest::frame_lines_of(s, paper.width, paper.height, dpi_x, dpi_y));
}

// Where a picture `pw` by `ph` inches stands on a sheet `sw` by `sh` with
// `lr` and `bt` inches unprinted each side, by the scaling: its top left
// corner and its scale.
struct placement {
  double x, y, scale;
};

placement place(const char* scaling, double pw, double ph, double sw, double sh, double lr,
                double bt) {
  const std::string s = scaling;
  double scale = 1;
  if (s == "fill") scale = std::max(sw / pw, sh / ph);  // the whole sheet, cropped
  if (s == "fit" || s == "auto") scale = std::min((sw - 2 * lr) / pw, (sh - 2 * bt) / ph);
  return {(sw - pw * scale) / 2, (sh - ph * scale) / 2, scale};
}

// The application's fixture (a server, and a file:// device directory per
// printer), with the printers' pictures read back.
class PrintScaling : public qvtest::PrinterApp {
 protected:
  // The job's one sheet read back on `paper`; an empty sheet when it failed.
  qv::preview::sheet printed_sheet(const std::string& printer, family_id fam,
                                   const std::string& document, const char* format,
                                   const std::string& name,
                                   const std::vector<qvtest::job_attribute>& attributes,
                                   const qv::preview::paper& paper) {
    const job_outcome job = print(printer, document, name, attributes, format);
    if (job.status != IPP_STATUS_OK) return {};
    EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
    qv::preview::layout l = qv::preview::interpret(output(printer, name), fam, paper);
    EXPECT_EQ(l.sheets.size(), 1u);
    return l.sheets.empty() ? qv::preview::sheet{} : std::move(l.sheets[0]);
  }
  // A printer attribute's values as IPP writes them, joined by commas.
  std::string attribute(const std::string& printer, const char* name) const {
    return qvtest::printer_attribute(*server_, printer, name);
  }
};

struct family_case {
  const char* printer;
  const char* driver;
  family_id fam;
  int left_right, bottom_top;  // hundredths of a millimetre
};

// The dot-matrix line is 8 inches: 0.5 inch past it on Letter, kept on
// both sides; the LaserJet's logical page (0.25 inch) and its 12 points
// top and bottom, rounded up.
constexpr family_case printers[] = {
    {"lx300", "quivan_epson", family_id::epson, 1270, 0},
    {"proprinter", "quivan_ibm", family_id::ibm, 1270, 0},
    {"laserjet", "quivan_hp", family_id::hp, 635, 424},
};

// Clients read the margins from the margin attributes and from every
// media entry: none is 0 where the printer cannot reach, so no client
// makes a borderless page.
TEST_F(PrintScaling, PrintersAdvertiseTheMarginsTheyCannotReach) {
  for (const family_case& p : printers) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    const std::string lr = std::to_string(p.left_right), bt = std::to_string(p.bottom_top);
    EXPECT_EQ(attribute(p.printer, "media-left-margin-supported"), lr);
    EXPECT_EQ(attribute(p.printer, "media-right-margin-supported"), lr);
    EXPECT_EQ(attribute(p.printer, "media-top-margin-supported"), bt);
    EXPECT_EQ(attribute(p.printer, "media-bottom-margin-supported"), bt);
    const std::string margins[] = {"media-bottom-margin=" + bt, "media-left-margin=" + lr,
                                   "media-right-margin=" + lr, "media-top-margin=" + bt};
    const auto count = [](const std::string& text, const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
      return n;
    };
    for (const char* name : {"media-col-database", "media-col-ready", "media-col-default"}) {
      const std::string cols = attribute(p.printer, name);
      const std::size_t entries = count(cols, "media-size=");
      EXPECT_GT(entries, 0u) << name << ": " << cols;
      for (const std::string& margin : margins)
        EXPECT_EQ(count(cols, margin + " ") + count(cols, margin + "}"), entries)
            << margin << " in " << name << ": " << cols;
    }
  }
}

// With print-scaling auto (the default) a picture of either size, on
// either sheet, is fitted to the printable area: its outer frame, 0.125
// inch in, lands where the fit puts it and inside what the family reaches
// of that sheet, so the 0.5-inch frame lands whole.
TEST_F(PrintScaling, AutoFitsEveryPictureInsideWhatThePrinterReaches) {
  const struct {
    const char* name;
    double width, height;
  } pictures[] = {{"letter", letter_w, letter_h}, {"a4", a4_w, a4_h}};
  const struct {
    const char* media;
    const qv::preview::paper& paper;
    bool letter;
  } sheets[] = {{"na_letter_8.5x11in", qv::preview::letter_paper, true},
                {"iso_a4_210x297mm", qv::preview::a4_paper, false}};
  int n = 0;
  for (const family_case& p : printers) {
    add(p.printer, p.driver);
    const qv::printer_family& family = qv::family_of(p.fam);
    const qv::graphics::raster_language& lang = qv::graphics::raster_language_of(p.fam);
    for (const auto& picture : pictures) {
      const qv::test::gray_image image =
          qv::test::edge_frames_picture(picture.width, picture.height, 100);
      const struct {
        const char* format;
        std::string document;
      } documents[] = {{"image/png", qvtest::png_image(image, 100, qvtest::png_pixels::gray_8)},
                       {"image/jpeg", qvtest::jpeg_image(image, 100)}};
      for (const auto& sheet : sheets) {
        for (const auto& d : documents) {
          SCOPED_TRACE(std::string(p.printer) + ", " + picture.name + " picture on " + sheet.media +
                       ", " + d.format);
          const qv::preview::sheet s =
              printed_sheet(p.printer, p.fam, d.document, d.format, "fit" + std::to_string(++n),
                            {{"media", sheet.media, false}}, sheet.paper);
          const qvtest::frame_lines lines = qvtest::frame_lines_of(
              s, sheet.paper.width, sheet.paper.height, lang.dpi_x, lang.dpi_y);
          // Both frames whole: each side of each frame.
          EXPECT_EQ(lines.upright.size(), 4u);
          EXPECT_EQ(lines.level.size(), 4u);
          const qvtest::sides e = qvtest::outer_sides(lines);
          const double sw = sheet.paper.width, sh = sheet.paper.height;
          const placement at = place("auto", picture.width, picture.height, sw, sh,
                                     p.left_right / 2540.0, p.bottom_top / 2540.0);
          const double inset = qv::test::edge_frames[0] * at.scale;
          // Down the dot-matrix sheet, half a row of its 72-dpi grid more.
          const double near = 1.0 / 60, near_down = near + 0.5 / lang.dpi_y;
          std::printf("%s %s on %s, %s: sides %.4f %.4f %.4f %.4f\n", p.printer, picture.name,
                      sheet.media, d.format, e.left, e.top, e.right, e.bottom);
          EXPECT_NEAR(e.left, at.x + inset, near);
          EXPECT_NEAR(e.top, at.y + inset, near_down);
          EXPECT_NEAR(e.right, sw - at.x - inset, near);
          EXPECT_NEAR(e.bottom, sh - at.y - inset, near_down);
          const qv::unprinted_margins& m = sheet.letter ? family.letter_margins : family.a4_margins;
          EXPECT_GE(e.left, m.left / 72 - near);
          EXPECT_GE(e.top, m.top / 72 - near_down);
          EXPECT_LE(e.right, sw - m.right / 72 + near);
          EXPECT_LE(e.bottom, sh - m.bottom / 72 + near_down);
        }
      }
    }
  }
}

// Each print-scaling places the picture as it says: fill covers the whole
// sheet (cropping), fit and auto fit the printable area, none keeps the
// picture's own size; a Letter picture on A4 on the Epson, which reaches
// the sheet's top, bottom and left edges. The outermost frame seen is the
// first whose sides lie on the sheet.
TEST_F(PrintScaling, EachScalingPlacesThePictureAsItSays) {
  add("lx300", "quivan_epson");
  const qv::graphics::raster_language& lang = qv::graphics::raster_language_of(family_id::epson);
  const std::string png = qvtest::png_image(qv::test::edge_frames_picture(letter_w, letter_h, 100),
                                            100, qvtest::png_pixels::gray_8);
  int n = 0;
  for (const char* scaling : {"auto", "fit", "fill", "none"}) {
    SCOPED_TRACE(scaling);
    const qv::preview::sheet s =
        printed_sheet("lx300", family_id::epson, png, "image/png", "scaling" + std::to_string(++n),
                      {{"media", "iso_a4_210x297mm", false}, {"print-scaling", scaling, false}},
                      qv::preview::a4_paper);
    const qvtest::sides e = frame_sides(s, qv::preview::a4_paper, lang.dpi_x, lang.dpi_y);
    const placement at = place(scaling, letter_w, letter_h, a4_w, a4_h, 0.5, 0);
    double left = -1, top = -1;
    for (const double inset : qv::test::edge_frames) {
      if (left < 0 && at.x + inset * at.scale >= 0) left = at.x + inset * at.scale;
      if (top < 0 && at.y + inset * at.scale >= 0) top = at.y + inset * at.scale;
    }
    std::printf("%s: frame sides from %.4f, %.4f (expected %.4f, %.4f)\n", scaling, e.left, e.top,
                left, top);
    EXPECT_NEAR(e.left, left, 1.0 / 60);
    EXPECT_NEAR(e.top, top, 1.0 / 60);
  }
}

}  // namespace
