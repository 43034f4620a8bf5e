// SPDX-License-Identifier: Apache-2.0
// Copies of page images: every format a client sends a picture in (PWG
// raster, Apple raster, PNG, JPEG) prints `copies` sheets on each family,
// and the copies of a document of several pages are collated (the whole
// document, then the whole document again); read back by the preview.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_server.h"
#include "graphics/raster_language.h"
#include "picture_documents.h"
#include "preview/interpret.h"
#include "support/whole_stream.h"

namespace {

using qv::family_id;
using qvtest::job_outcome;

// A PWG raster document of two pages at the family's resolution: a blank
// page, then the picture.
std::string blank_then_picture(int dpi_x, int dpi_y) {
  cups_page_header2_t h;
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), "sgray_8", dpi_x, dpi_y,
                          "one-sided", nullptr);
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 2;
  // The second document's pages follow the first's, past its sync word.
  return qvtest::raster_document(h, 1, -1) + qvtest::pwg_picture(dpi_x, dpi_y).substr(4);
}

// The application's fixture: a server, and a file:// device directory per
// printer.
class ImageCopies : public qvtest::PrinterApp {};

TEST_F(ImageCopies, EveryPageImageFormatPrintsEachCopyCollated) {
  const struct {
    const char* printer;
    const char* driver;
    family_id fam;
    int urf_dpi;
  } printers[] = {{"lx300", "quivan_epson", family_id::epson, 120},
                  {"proprinter", "quivan_ibm", family_id::ibm, 120},
                  {"laserjet", "quivan_hp", family_id::hp, 300}};
  for (const auto& p : printers) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    const qv::graphics::raster_language& lang = qv::graphics::raster_language_of(p.fam);
    const struct {
      const char* name;
      const char* format;
      std::string document;
      int copies;
      std::vector<bool> marked;  // of each sheet printed: whether it has dots
    } documents[] = {
        {"pwg", "image/pwg-raster", qvtest::pwg_picture(lang.dpi_x, lang.dpi_y), 2, {true, true}},
        {"urf", "image/urf", qvtest::urf_picture(p.urf_dpi), 3, {true, true, true}},
        {"png", "image/png", qvtest::png_picture(100), 2, {true, true}},
        {"jpeg", "image/jpeg", qvtest::jpeg_picture(100), 2, {true, true}},
        {"pwg-one", "image/pwg-raster", qvtest::pwg_picture(lang.dpi_x, lang.dpi_y), 1, {true}},
        {"pwg-collated",
         "image/pwg-raster",
         blank_then_picture(lang.dpi_x, lang.dpi_y),
         2,
         {false, true, false, true}},
    };
    for (const auto& d : documents) {
      SCOPED_TRACE(d.name);
      const job_outcome job = print(p.printer, d.document, d.name,
                                    {{"copies", std::to_string(d.copies), true}}, d.format);
      ASSERT_EQ(job.status, IPP_STATUS_OK);
      ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message << server_->log();
      const std::string stream = output(p.printer, d.name);
      const qv::preview::layout l =
          qv::preview::interpret(stream, p.fam, qv::preview::letter_paper);
      std::vector<bool> marked;
      for (const qv::preview::sheet& s : l.sheets) marked.push_back(!s.images.empty());
      EXPECT_EQ(marked, d.marked);
    }
  }
}

}  // namespace
