// SPDX-License-Identifier: Apache-2.0
// Page images that lie about themselves or ask too much: each job ends
// aborted with document-format-error and the reason as its message, never
// "completed" for a page it did not print, and a page refused at its
// header sends the printer nothing.
#include <sys/types.h>

#include <fstream>
#include <string>

#include "app_fixture.h"
#include "picture_documents.h"
#include "printer_app/filters/raster_file.h"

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
       qv::printer_app::raster_ends_early, false},
      {"urf-lines-missing", qvtest::raster_document(letter_header(), 1, 1000, true), "image/urf",
       qv::printer_app::raster_ends_early, false},
      {"page-missing", qvtest::raster_document(two_pages, 1, -1), "image/pwg-raster",
       qv::printer_app::raster_ends_early, false},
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

// A line of the process's status (VmRSS, VmHWM), KiB; -1 when unread.
long status_kib(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// An image that declares 16384 x 16384 pixels is printed within 64 MB of
// the server's memory (PAPPL's layout of the whole image took 785 MB), and
// one that would have to be decoded whole (interlaced, progressive) is
// refused with the reason.
TEST_F(PrinterApp, AnImageOfAnyDeclaredSizeStaysWithinItsMemory) {
  add("laserjet", "quivan_hp");
  const long before = status_kib(server_->pid(), "VmRSS");
  ASSERT_GT(before, 0);
  const job_outcome printed =
      print("laserjet", qvtest::transparent_png(16384, 16384, false), "huge", {}, "image/png");
  EXPECT_EQ(printed.state, IPP_JSTATE_COMPLETED) << printed.message;
  const struct {
    const char* name;
    std::string document;
    const char* format;
    const char* message;
  } refused[] = {
      {"interlaced", qvtest::transparent_png(16384, 16384, true), "image/png",
       "PNG image is too large to print: 16384x16384 pixels interlaced"},
      {"progressive", qvtest::progressive_jpeg_declaring(16384, 16384), "image/jpeg",
       "JPEG image is too large to print: 16384x16384 pixels progressive"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    const job_outcome job = print("laserjet", r.document, r.name, {}, r.format);
    EXPECT_EQ(job.state, IPP_JSTATE_ABORTED) << job.message;
    EXPECT_EQ(job.message.rfind(r.message, 0), 0u) << job.message;
    EXPECT_NE(job.reasons.find("document-unprintable-error"), std::string::npos) << job.reasons;
  }
  const long peak = status_kib(server_->pid(), "VmHWM");
  EXPECT_LT(peak - before, 64 * 1024) << "KiB the server grew by at its peak";
}

}  // namespace
