// SPDX-License-Identifier: Apache-2.0
// Page images that lie about themselves or ask too much: each job ends
// aborted with document-format-error and the reason as its message, never
// "completed" for a page it did not print, and a page refused at its
// header sends the printer nothing.
#include <string>

#include "app_fixture.h"
#include "picture_documents.h"
#include "printer_app/raster_file.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

cups_page_header2_t letter_header(const char* type = "sgray_8", int dpi = 300) {
  cups_page_header2_t h;
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), type, dpi, dpi, "one-sided",
                          nullptr);
  return h;
}

TEST_F(PrinterApp, ARasterThatCannotBePrintedAsItSaysAbortsWithTheReason) {
  add("laserjet", "quivan_hp");
  cups_page_header2_t too_long = letter_header();
  too_long.cupsHeight = 4000000;
  cups_page_header2_t no_resolution = letter_header();
  no_resolution.HWResolution[0] = no_resolution.HWResolution[1] = 0;
  cups_page_header2_t two_pages = letter_header();
  two_pages.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 2;
  const struct {
    const char* name;
    std::string document;
    const char* format;
    std::string message;  // the job's message starts with it
    bool nothing_sent;
  } rows[] = {
      // 2550 x 4,000,000: refused before a line is read.
      {"too-long", qvtest::raster_document(too_long, 1, 300), "image/pwg-raster",
       "The page is 8.5 by 13333.3 inches, larger than the largest form this printer takes "
       "(8.5 by 11.7 inches).",
       true},
      {"no-resolution", qvtest::raster_document(no_resolution, 1, 10), "image/pwg-raster",
       "The page image's resolution is 0 dots an inch.", true},
      {"sixteen-bits", qvtest::raster_document(letter_header("sgray_16"), 1, 10),
       "image/pwg-raster", "The page image's pixels cannot be printed: 16 bits a pixel", true},
      {"pwg-lines-missing", qvtest::raster_document(letter_header(), 1, 1000), "image/pwg-raster",
       qv::papp::raster_ends_early, false},
      {"urf-lines-missing", qvtest::raster_document(letter_header(), 1, 1000, true), "image/urf",
       qv::papp::raster_ends_early, false},
      {"page-missing", qvtest::raster_document(two_pages, 1, -1), "image/pwg-raster",
       qv::papp::raster_ends_early, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const job_outcome job = print("laserjet", r.document, r.name, {}, r.format);
    EXPECT_EQ(job.state, IPP_JSTATE_ABORTED) << job.message << server_->log().substr(0, 3000);
    EXPECT_EQ(job.message.rfind(r.message, 0), 0u) << job.message;
    EXPECT_NE(job.reasons.find("document-format-error"), std::string::npos) << job.reasons;
    if (r.nothing_sent) {
      EXPECT_EQ(output("laserjet", r.name), "");
    }
  }
  // The printer prints on.
  const job_outcome after =
      print("laserjet", qvtest::pwg_picture(300, 300), "after", {}, "image/pwg-raster");
  EXPECT_EQ(after.state, IPP_JSTATE_COMPLETED) << after.message;
}

}  // namespace
