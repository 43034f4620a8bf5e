// SPDX-License-Identifier: Apache-2.0
// CUPS queues with QUIVAN's own PPDs take what a print dialog sends: a
// private CUPS scheduler with the system's filters (Debian's cups-filters
// and Ghostscript) makes a PDF, a PostScript file and a PNG into raster
// pages at the PPD's resolution, which the filter quivan-raster prints as
// the family's bit images; a text file still goes through the filter
// quivan as the formatter's pages. Every job completes, and the black box
// of the PDF and of the PostScript lands within 1/60 inch of where the
// document puts it, read back by the preview's interpreters.
#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "picture_documents.h"
#include "preview/interpret.h"
#include "support/host_scheduler.h"
#include "support/whole_stream.h"

namespace {

using qvtest::private_scheduler;

constexpr const char* lp = "/usr/bin/lp";

std::string unavailable() {
  return private_scheduler::system_programs_unavailable({"pdftopdf", "imagetoraster", "gstoraster"},
                                                        "Debian packages cups-filters, ghostscript",
                                                        false);
}

// A one-page A4 PDF, black from `x`, `y` points from the top left corner,
// `w` by `h` points.
std::string box_pdf(int x, int y, int w, int h) {
  const std::string content = "0 g " + std::to_string(x) + " " + std::to_string(842 - y - h) + " " +
                              std::to_string(w) + " " + std::to_string(h) + " re f\n";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The same page in PostScript, the box `w` by `h` points `x`, `y` from
// the top left corner.
std::string box_ps(int x, int y, int w, int h) {
  return "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 595 842\n%%Pages: 1\n%%EndComments\n"
         "%%Page: 1 1\n<< /PageSize [595 842] >> setpagedevice\n0 setgray " +
         std::to_string(x) + " " + std::to_string(842 - y - h) + " " + std::to_string(w) + " " +
         std::to_string(h) + " rectfill\nshowpage\n%%EOF\n";
}

std::u32string all_text(const qv::preview::layout& l) {
  std::u32string text;
  for (const qv::preview::sheet& s : l.sheets)
    for (const qv::preview::text_run& r : s.runs) text += r.text + U"\n";
  return text;
}

TEST(CupsRasterQueue, PpdQueuesPrintPdfPicturesAndText) {
  const std::string why = unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  qvtest::temp_dir dir;
  private_scheduler cups(qvtest::with_system_programs());
  ASSERT_TRUE(cups.ok()) << cups.log();
  ASSERT_TRUE(cups.add_filter("quivan", QV_CUPS_FILTER)) << cups.log();
  ASSERT_TRUE(cups.add_filter("quivan-raster", QV_RASTER_FILTER)) << cups.log();

  // The PDF's box two inches by one, an inch and a half from the left and
  // two from the top; the PostScript's an inch square, half an inch in and
  // four down.
  const std::string pdf = dir.file("box.pdf"), ps = dir.file("box.ps"), png = dir.file("frame.png"),
                    text = dir.file("notes.txt");
  qvtest::write_file(pdf, box_pdf(108, 144, 144, 72));
  qvtest::write_file(ps, box_ps(36, 288, 72, 72));
  qvtest::write_file(png, qvtest::png_picture(100));
  qvtest::write_file(text, "Quarterly notes\tcolumn two\n");

  struct family_case {
    qv::family_id fam;
    const char* ppd;
    const char* bit_image;  // the command that starts a pass or a row
  };
  const family_case families[] = {{qv::family_id::epson, "quivan-epson.ppd", "\x1b*\x01"},
                                  {qv::family_id::ibm, "quivan-ibm.ppd", "\x1bL"},
                                  {qv::family_id::hp, "quivan-hp.ppd", "\x1b*b"}};
  struct job {
    const family_case* family;
    std::string document, output, id;
  };
  std::vector<job> jobs;
  for (const family_case& f : families) {
    for (const std::string& document : {pdf, ps, png, text}) {
      const std::string queue =
          std::string(qv::preview::family_name(f.fam)) + "-" + std::to_string(jobs.size());
      const std::string output = dir.file(queue + ".prn");
      ASSERT_TRUE(
          cups.add_queue_with_ppd(queue, "qvcopy:" + output, std::string(QV_PPD_DIR) + "/" + f.ppd))
          << cups.log();
      // On A4, as the pages are read back (the queues' default is Letter).
      const auto printed = cups.run_client(lp, {"-d", queue, "-o", "media=A4", document});
      ASSERT_EQ(printed.exit_code, 0) << printed.err;
      jobs.push_back({&f, document, output, qvtest::request_id(printed.out)});
    }
  }
  EXPECT_TRUE(cups.wait_until_idle()) << cups.log();

  for (const job& j : jobs) {
    SCOPED_TRACE(std::string(qv::preview::family_name(j.family->fam)) + " " + j.document);
    EXPECT_EQ(cups.job_state(j.id), IPP_JSTATE_COMPLETED) << cups.log();
    const std::string stream = qvtest::read_file(j.output);
    ASSERT_FALSE(stream.empty()) << cups.log();
    const qv::preview::layout l =
        qv::preview::interpret(stream, j.family->fam, qv::preview::a4_paper);
    const bool as_text = j.document == text;
    EXPECT_EQ(stream.find(j.family->bit_image) != std::string::npos, !as_text);
    EXPECT_EQ(all_text(l).find(U"Quarterly notes column two") != std::u32string::npos, as_text);
    if (j.document != pdf && j.document != ps) continue;
    ASSERT_EQ(l.sheets.size(), 1u);
    using qv::preview::dot_box;
    const dot_box b = qv::preview::dot_bounds(l.sheets[0]);
    const dot_box want =
        j.document == pdf ? dot_box{1.5, 2.0, 3.5, 3.0} : dot_box{0.5, 4.0, 1.5, 5.0};
    const double tolerance = 1.0 / 60;
    EXPECT_NEAR(b.left, want.left, tolerance);
    EXPECT_NEAR(b.right, want.right, tolerance);
    EXPECT_NEAR(b.top, want.top, tolerance);
    EXPECT_NEAR(b.bottom, want.bottom, tolerance);
  }
}

}  // namespace
