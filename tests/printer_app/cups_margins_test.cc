// SPDX-License-Identifier: Apache-2.0
// Pictures through a driverless CUPS queue (`lpadmin -m everywhere`, a
// private scheduler with the system's filters) on each family's printer:
// CUPS lays the page out by the margins the printer advertises, so the
// edge picture (frames 0.125 and 0.5 inch in from its edges), Letter and
// A4 on Letter and A4 sheets, prints both frames whole, inside what the
// family reaches of the sheet, where a fit to the printable area puts
// them; read back by the preview.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "support/host_scheduler.h"
#include "support/whole_stream.h"

namespace {

using qv::family_id;
using qvtest::app_server;
using qvtest::private_scheduler;

constexpr const char* lp = "/usr/bin/lp";

std::string unavailable() {
  if (access(QV_PRINTER_APP, X_OK) != 0) return "the printer application is not built";
  return private_scheduler::system_programs_unavailable({"imagetopdf", "pdftopdf"},
                                                        "Debian package cups-filters", true);
}

// The device's file of the job named `name` once it is there whole (the
// application's job state completed), or "".
std::string device_output(const app_server& server, const std::string& printer,
                          const std::string& path, std::size_t jobs) {
  for (int i = 0; i < 300; ++i) {
    const std::vector<ipp_jstate_t> states = qvtest::job_states(server, printer);
    if (states.size() >= jobs && std::all_of(states.begin(), states.end(), [](ipp_jstate_t s) {
          return s >= IPP_JSTATE_CANCELED;
        }))
      break;
    usleep(100000);
  }
  return qvtest::read_file(path);
}

// The application's fixture, where a private scheduler can print through
// CUPS's own filters.
class CupsMargins : public qvtest::PrinterApp {
 protected:
  void SetUp() override {
    const std::string why = unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    PrinterApp::SetUp();
  }
};

TEST_F(CupsMargins, DriverlessPicturesLandWholeInsideWhatEachFamilyReaches) {
  app_server& server = *server_;
  const qvtest::temp_dir& dir = dir_;
  private_scheduler cups(qvtest::with_system_programs());
  ASSERT_TRUE(cups.ok()) << cups.log();

  const struct {
    const char* name;
    double width, height;
  } pictures[] = {{"letter", 8.5, 11}, {"a4", 210 / 25.4, 297 / 25.4}};
  for (const auto& picture : pictures)
    qvtest::write_file(
        dir.file(std::string(picture.name) + ".png"),
        qvtest::png_image(qv::test::edge_frames_picture(picture.width, picture.height, 100), 100,
                          qvtest::png_pixels::gray_8));
  const struct {
    const char* media;  // as lp names it
    const qv::preview::paper& paper;
    bool letter;
  } sheets[] = {{"Letter", qv::preview::letter_paper, true}, {"A4", qv::preview::a4_paper, false}};
  const struct {
    const char* printer;
    const char* driver;
    family_id fam;
  } printers[] = {{"lx300", "quivan_epson", family_id::epson},
                  {"proprinter", "quivan_ibm", family_id::ibm},
                  {"laserjet", "quivan_hp", family_id::hp}};
  for (const auto& p : printers) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    const std::string device = server.device_dir(p.printer);
    std::string why;
    ASSERT_NE(cups.add_driverless_queue(p.printer, server.printer_uri(p.printer), dir.path, &why),
              "")
        << why << cups.log();
    const qv::printer_family& family = qv::family_of(p.fam);
    const qv::graphics::raster_language& lang = qv::graphics::raster_language_of(p.fam);
    std::size_t jobs = 0;
    for (const auto& picture : pictures)
      for (const auto& sheet : sheets) {
        SCOPED_TRACE(std::string(picture.name) + " picture on " + sheet.media);
        // Each under a name of its own, the device's file named for it.
        const std::string name = std::string(picture.name) + "-on-" + sheet.media + ".png";
        qvtest::write_file(dir.file(name),
                           qvtest::read_file(dir.file(std::string(picture.name) + ".png")));
        const auto printed = cups.run_client(
            lp, {"-d", p.printer, "-o", std::string("media=") + sheet.media, dir.file(name)});
        ASSERT_EQ(printed.exit_code, 0) << printed.err;
        ++jobs;
        ASSERT_TRUE(cups.wait_until_idle()) << cups.log();
        EXPECT_EQ(cups.job_state(qvtest::request_id(printed.out)), IPP_JSTATE_COMPLETED)
            << cups.log();
        const std::string stream =
            device_output(server, p.printer, device + "/" + name + ".prn", jobs);
        const qv::preview::layout l = qv::preview::interpret(stream, p.fam, sheet.paper);
        ASSERT_EQ(l.sheets.size(), 1u) << server.log();
        const qvtest::frame_lines lines = qvtest::frame_lines_of(
            l.sheets[0], sheet.paper.width, sheet.paper.height, lang.dpi_x, lang.dpi_y);
        EXPECT_EQ(lines.upright.size(), 4u);
        EXPECT_EQ(lines.level.size(), 4u);
        const qvtest::sides e = qvtest::outer_sides(lines);
        std::printf("%s %s: sides %.4f %.4f %.4f %.4f\n", p.printer, name.c_str(), e.left, e.top,
                    e.right, e.bottom);
        const qv::unprinted_margins& m = sheet.letter ? family.letter_margins : family.a4_margins;
        const double near = 1.0 / 60;
        const double sw = sheet.paper.width, sh = sheet.paper.height;
        EXPECT_GE(e.left, m.left / 72 - near);
        EXPECT_GE(e.top, m.top / 72 - near);
        EXPECT_LE(e.right, sw - m.right / 72 + near);
        EXPECT_LE(e.bottom, sh - m.bottom / 72 + near);
      }
  }
}

}  // namespace
