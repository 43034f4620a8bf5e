// SPDX-License-Identifier: Apache-2.0
// CUPS queues on the printer application, end to end, as a user makes them:
// a private CUPS scheduler with the system's filters (Debian's
// cups-filters) and ipp backend. A driverless queue (`lpadmin -m
// everywhere` on the application's printer URI) prints a text file, a PNG
// picture and a PDF sent with lp, every job ending completed in CUPS and in
// the application and reaching the printer's device; a queue with QUIVAN's
// own PPD on the same URI keeps text as the formatter's pages and prints a
// PDF as bit images.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app_fixture.h"
#include "app_server.h"
#include "printer_app/filters/alignment_page.h"
#include "support/host_scheduler.h"

namespace {

using qvtest::app_server;
using qvtest::private_scheduler;

constexpr const char* lp = "/usr/bin/lp";

// What keeps this test from running here, or "".
std::string unavailable() {
  if (access(QV_PRINTER_APP, X_OK) != 0) return "the printer application is not built";
  return private_scheduler::system_programs_unavailable({"texttopdf", "pdftopdf", "imagetopdf"},
                                                        "Debian package cups-filters", true);
}

// The files of the device directory, by name, once `count` are there and
// none grows any more.
std::vector<std::string> device_files(const std::string& dir, size_t count) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    names.clear();
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename());
    if (names.size() >= count) break;
    usleep(100000);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The application's fixture with the Epson printer lx300 on a directory
// device.
class CupsQueue : public qvtest::PrinterApp {
 protected:
  void SetUp() override {
    const std::string why = unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(PrinterApp::SetUp());
    add("lx300", "quivan_epson");
  }
  // The scheduler ends before the server.
  void TearDown() override {
    cups_.reset();
    PrinterApp::TearDown();
  }

  // Waits until `cups` has no job left; each of the jobs `ids` completed.
  void expect_all_completed(private_scheduler& cups, const std::vector<std::string>& ids) {
    EXPECT_TRUE(cups.wait_until_idle()) << cups.log();
    for (const std::string& id : ids) {
      SCOPED_TRACE(id);
      EXPECT_EQ(cups.job_state(id), IPP_JSTATE_COMPLETED) << cups.log() << server_->log();
    }
  }

  // A private scheduler with the system's programs and QUIVAN's two
  // filters, and on it the queue `pages`: QUIVAN's Epson PPD on lx300's
  // URI, as the driver's package has a queue made on the application.
  void start_pages_queue() {
    cups_ = std::make_unique<private_scheduler>(qvtest::with_system_programs());
    ASSERT_TRUE(cups_->ok()) << cups_->log();
    ASSERT_TRUE(cups_->add_filter("quivan", QV_CUPS_FILTER)) << cups_->log();
    ASSERT_TRUE(cups_->add_filter("quivan-raster", QV_RASTER_FILTER)) << cups_->log();
    ASSERT_TRUE(cups_->add_queue_with_ppd("pages", server_->printer_uri("lx300"),
                                          std::string(QV_PPD_DIR) + "/quivan-epson.ppd"))
        << cups_->log();
  }
  // Prints `file` with lp on the queue `pages`; *stream gets the one file
  // that reached lx300's device, the job completed in CUPS and in the
  // application.
  void print_on_pages_queue(const std::string& file, std::string* stream) {
    const auto printed = cups_->run_client(lp, {"-d", "pages", file});
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    expect_all_completed(*cups_, {qvtest::request_id(printed.out)});
    const std::vector<std::string> outputs = device_files(device, 1);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(qvtest::job_states(*server_, "lx300"),
              std::vector<ipp_jstate_t>{IPP_JSTATE_COMPLETED});
    *stream = qvtest::read_file(device + "/" + outputs[0]);
  }

  const std::string device = dir_.file("lx300");  // its device
  std::unique_ptr<private_scheduler> cups_;       // of start_pages_queue
};

TEST_F(CupsQueue, DriverlessQueuePrintsTextPicturesAndPdf) {
  app_server& server = *server_;

  // CUPS makes a driverless queue only for a printer that takes PWG or
  // Apple raster (or PDF, which these printers cannot print).
  const std::string formats =
      qvtest::printer_attribute(server, "lx300", "document-format-supported");
  ASSERT_TRUE(formats.find("image/pwg-raster") != std::string::npos ||
              formats.find("image/urf") != std::string::npos)
      << "the application advertises no raster format (image/pwg-raster or image/urf), "
         "without which CUPS makes no driverless queue; it advertises: "
      << formats;

  private_scheduler cups(qvtest::with_system_programs());
  ASSERT_TRUE(cups.ok()) << cups.log();
  std::string why;
  ASSERT_NE(cups.add_driverless_queue("x", server.printer_uri("lx300"), dir_.path, &why), "")
      << why << cups.log();

  // The documents: text, and the alignment page as its preview renders it,
  // as a PNG picture and as a PDF.
  const std::string notes = dir_.file("notes.txt");
  qvtest::write_file(notes, "Quarterly notes\tcolumn two\n\tindented by a tab\n");
  qvtest::write_file(dir_.file("page.prn"),
                     qv::printer_app::alignment_page(*qv::family_by_name("epson"), "lx300"));
  qvtest::run_options render;
  render.program = QV_PREVIEW;
  render.args = {"-o", dir_.file("page.pdf"), "--png=" + dir_.path, "--dpi=150",
                 dir_.file("page.prn")};
  render.env = {"PATH=/usr/bin:/bin"};
  const auto preview = qvtest::run_program(render);
  ASSERT_EQ(preview.exit_code, 0) << preview.err;
  const std::string picture = dir_.file("page-001.png"), pdf = dir_.file("page.pdf");

  // The three as pictures, then the text once more as it is (-o raw),
  // under a name of its own.
  const std::string raw = dir_.file("raw.txt");
  qvtest::write_file(raw, qvtest::read_file(notes));
  struct submission {
    std::string file;
    std::vector<std::string> options;
  };
  const submission submissions[] = {{notes, {}}, {picture, {}}, {pdf, {}}, {raw, {"-o", "raw"}}};
  std::vector<std::string> ids;
  for (const submission& sub : submissions) {
    SCOPED_TRACE(sub.file);
    std::vector<std::string> args = {"-d", "x"};
    args.insert(args.end(), sub.options.begin(), sub.options.end());
    args.push_back(sub.file);
    const auto printed = cups.run_client(lp, args);
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    ids.push_back(qvtest::request_id(printed.out));
  }
  expect_all_completed(cups, ids);
  const std::vector<std::string> outputs = device_files(device, ids.size());
  EXPECT_EQ(outputs, (std::vector<std::string>{"notes.txt.prn", "page-001.png.prn", "page.pdf.prn",
                                               "raw.txt.prn"}));
  const std::vector<ipp_jstate_t> states = qvtest::job_states(server, "lx300");
  EXPECT_EQ(states, std::vector<ipp_jstate_t>(ids.size(), IPP_JSTATE_COMPLETED)) << server.log();
  // Each arrives as a page image and prints as bit-image graphics, the
  // text too: CUPS has made it a picture. The raw text is the formatter's
  // page, its text as characters.
  for (const std::string& name : outputs) {
    SCOPED_TRACE(name);
    const std::string bytes = qvtest::read_file(device + "/" + name);
    const bool as_text = name == "raw.txt.prn";
    EXPECT_EQ(bytes.find("\x1b*\x01") != std::string::npos, !as_text)
        << "ESC * 1, the Epson bit image";
    EXPECT_EQ(bytes.find("Quarterly notes") != std::string::npos, as_text);
  }
}

// CUPS's IPP backend sends Validate-Job before each job and cancels the
// job when it is refused: values a desktop's dialog sends by default
// (two-sided), a size no printer here has loaded and colour are substituted,
// and the job prints, on every family. The queue's make is the printer's.
TEST_F(CupsQueue, DriverlessQueuesOfEveryFamilyPrintWithValuesThePrinterSubstitutes) {
  app_server& server = *server_;
  private_scheduler cups(qvtest::with_system_programs());
  ASSERT_TRUE(cups.ok()) << cups.log();
  const std::string notes = dir_.file("notes.txt");
  qvtest::write_file(notes, "Quarterly notes\n");
  for (const auto& p : qvtest::one_printer_per_family) {
    SCOPED_TRACE(p.printer);
    if (std::string(p.printer) != "lx300") add(p.printer, p.driver);
    const std::string queue = std::string("q") + p.family;
    std::string why;
    const std::string ppd =
        cups.add_driverless_queue(queue, server.printer_uri(p.printer), dir_.path, &why);
    ASSERT_NE(ppd.find("*PPD-Adobe"), std::string::npos) << why << cups.log();
    std::vector<std::string> ids;
    for (const char* option :
         {"sides=two-sided-long-edge", "media=Legal", "print-color-mode=color"}) {
      SCOPED_TRACE(option);
      const auto printed = cups.run_client(lp, {"-d", queue, "-o", option, notes});
      ASSERT_EQ(printed.exit_code, 0) << printed.err;
      ids.push_back(qvtest::request_id(printed.out));
    }
    expect_all_completed(cups, ids);
    // CUPS names the make by the first word of printer-make-and-model,
    // which is the device ID's MFG, the rest its MDL. (Debian's libcups
    // 2.4.2 then names every such queue's model "Printer", whatever the
    // printer says: its clean-up of the text cuts it at every space.)
    const qv::printer_family& family = *qv::family_by_name(p.family);
    const std::string id = qvtest::printer_attribute(server, p.printer, "printer-device-id");
    const size_t mfg = id.find("MFG:") + 4;
    const std::string make = id.substr(mfg, id.find(';', mfg) - mfg);
    EXPECT_NE(id.find(std::string("MFG:") + make +
                      ";MDL:" + (family.driver_description + make.size() + 1) + ";"),
              std::string::npos)
        << id;
    EXPECT_EQ(qvtest::printer_attribute(server, p.printer, "printer-make-and-model"),
              family.driver_description);
    EXPECT_NE(ppd.find("*Manufacturer: \"" + make + "\"\n"), std::string::npos)
        << ppd.substr(0, 400);
    // Each size once among the page sizes the queue offers.
    std::vector<std::string> dimensions;
    for (size_t at = ppd.find("\n*PaperDimension "); at != std::string::npos;
         at = ppd.find("\n*PaperDimension ", at + 1)) {
      const size_t quote = ppd.find('"', at);
      dimensions.push_back(ppd.substr(quote, ppd.find('\n', quote) - quote));
    }
    EXPECT_GE(dimensions.size(), 2u) << ppd;
    EXPECT_EQ(std::set<std::string>(dimensions.begin(), dimensions.end()).size(), dimensions.size())
        << ppd;
    EXPECT_EQ(qvtest::job_states(server, p.printer),
              std::vector<ipp_jstate_t>(ids.size(), IPP_JSTATE_COMPLETED))
        << server.log();
  }
}

// The way to keep text as the formatter's pages through CUPS: a queue with
// QUIVAN's own PPD, whose filter writes the pages in the printer's
// language, on the application's ipp:// URI; the application passes the
// stream on unchanged.
TEST_F(CupsQueue, QueueWithQuivansPpdKeepsTextPages) {
  ASSERT_NO_FATAL_FAILURE(start_pages_queue());
  qvtest::write_file(dir_.file("notes.txt"), "Quarterly notes\tcolumn two\n");
  std::string stream;
  ASSERT_NO_FATAL_FAILURE(print_on_pages_queue(dir_.file("notes.txt"), &stream));
  // The formatter's page: the family's set-up, the header's ruler and the
  // text as characters, the TAB expanded.
  EXPECT_EQ(stream.rfind("\x1b"
                         "0\x1bM",
                         0),
            0u)
      << "the Epson set-up first";
  EXPECT_NE(stream.find("========:=========+"), std::string::npos);
  EXPECT_NE(stream.find("Quarterly notes column two"), std::string::npos);
}

// The same queue takes the PDF a print dialog sends: CUPS's filters make it
// page images, quivan-raster the Epson's bit images, and the application
// passes them to the printer as they are.
TEST_F(CupsQueue, QueueWithQuivansPpdPrintsAPdfAsBitImages) {
  qvtest::write_file(dir_.file("page.prn"),
                     qv::printer_app::alignment_page(*qv::family_by_name("epson"), "lx300"));
  qvtest::run_options render;
  render.program = QV_PREVIEW;
  render.args = {"-o", dir_.file("page.pdf"), dir_.file("page.prn")};
  render.env = {"PATH=/usr/bin:/bin"};
  const auto preview = qvtest::run_program(render);
  ASSERT_EQ(preview.exit_code, 0) << preview.err;

  ASSERT_NO_FATAL_FAILURE(start_pages_queue());
  std::string stream;
  ASSERT_NO_FATAL_FAILURE(print_on_pages_queue(dir_.file("page.pdf"), &stream));
  EXPECT_EQ(stream.rfind("\x1b@", 0), 0u) << "the graphics' reset first";
  EXPECT_NE(stream.find("\x1b*\x01"), std::string::npos) << "ESC * 1, the Epson bit image";
}

}  // namespace
