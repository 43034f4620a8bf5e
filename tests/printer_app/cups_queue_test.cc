// SPDX-License-Identifier: Apache-2.0
// CUPS queues on the printer application, end to end, as a user makes them:
// a private CUPS scheduler with the system's filters (Debian's
// cups-filters) and ipp backend. A driverless queue (`lpadmin -m
// everywhere` on the application's printer URI) prints a text file, a PNG
// picture and a PDF sent with lp, every job ending completed in CUPS and in
// the application and reaching the printer's device; a queue with QUIVAN's
// own PPD on the same URI keeps text as the formatter's pages and prints a
// PDF as bit images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_server.h"
#include "printer_app/alignment_page.h"
#include "support/host_scheduler.h"

namespace {

using qvtest::app_server;
using qvtest::private_scheduler;

constexpr const char* lpadmin = "/usr/sbin/lpadmin";
constexpr const char* lp = "/usr/bin/lp";

// What keeps this test from running here, or "".
std::string unavailable() {
  if (access(QV_PRINTER_APP, X_OK) != 0) return "the printer application is not built";
  std::string why = private_scheduler::unavailable();
  if (!why.empty()) return why;
  for (const char* filter : {"texttopdf", "pdftopdf", "imagetopdf"}) {
    if (access((std::string("/usr/lib/cups/filter/") + filter).c_str(), X_OK) != 0)
      return std::string("CUPS's filter ") + filter +
             " is not installed (Debian package cups-filters)";
  }
  if (access("/usr/lib/cups/backend/ipp", X_OK) != 0) return "CUPS's ipp backend is not installed";
  return "";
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

// The id ("x-3") that lp names in "request id is x-3 (1 file(s))".
std::string request_id(const std::string& lp_output) {
  const std::string mark = "request id is ";
  const size_t at = lp_output.find(mark);
  if (at == std::string::npos) return "";
  const size_t start = at + mark.size();
  return lp_output.substr(start, lp_output.find(' ', start) - start);
}

// A private server with the Epson printer lx300 on a directory device.
class CupsQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    server_ = std::make_unique<app_server>(dir.path);
    ASSERT_TRUE(server_->ok()) << server_->log();
    mkdir(device.c_str(), 0755);
    const auto added =
        server_->app({"add", "-d", "lx300", "-m", "quivan_epson", "-v", "file://" + device});
    ASSERT_EQ(added.exit_code, 0) << added.err << server_->log();
  }

  qvtest::temp_dir dir;
  const std::string device = dir.file("lx300");
  std::unique_ptr<app_server> server_;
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

  qvtest::scheduler_setup setup;
  setup.system_programs = true;
  private_scheduler cups(setup);
  ASSERT_TRUE(cups.ok()) << cups.log();
  const auto queue = cups.run_client(
      lpadmin, {"-p", "x", "-E", "-v", server.printer_uri("lx300"), "-m", "everywhere"});
  ASSERT_EQ(queue.exit_code, 0) << queue.out << queue.err << cups.log();

  // The documents: text, and the alignment page as its preview renders it,
  // as a PNG picture and as a PDF.
  const std::string notes = dir.file("notes.txt");
  qvtest::write_file(notes, "Quarterly notes\tcolumn two\n\tindented by a tab\n");
  qvtest::write_file(dir.file("page.prn"),
                     qv::papp::alignment_page(*qv::family_by_name("epson"), "lx300"));
  qvtest::run_options render;
  render.program = QV_PREVIEW;
  render.args = {"-o", dir.file("page.pdf"), "--png=" + dir.path, "--dpi=150",
                 dir.file("page.prn")};
  render.env = {"PATH=/usr/bin:/bin"};
  const auto preview = qvtest::run_program(render);
  ASSERT_EQ(preview.exit_code, 0) << preview.err;
  const std::string picture = dir.file("page-001.png"), pdf = dir.file("page.pdf");

  // The three as pictures, then the text once more as it is (-o raw),
  // under a name of its own.
  const std::string raw = dir.file("raw.txt");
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
    ids.push_back(request_id(printed.out));
  }
  EXPECT_TRUE(cups.wait_until_idle()) << cups.log();
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(cups.job_state(id), IPP_JSTATE_COMPLETED) << cups.log() << server.log();
  }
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

// The way to keep text as the formatter's pages through CUPS: a queue with
// QUIVAN's own PPD, whose filter writes the pages in the printer's
// language, on the application's ipp:// URI; the application passes the
// stream on unchanged.
TEST_F(CupsQueue, QueueWithQuivansPpdKeepsTextPages) {
  app_server& server = *server_;

  qvtest::scheduler_setup setup;
  setup.system_programs = true;
  private_scheduler cups(setup);
  ASSERT_TRUE(cups.ok()) << cups.log();
  ASSERT_TRUE(cups.add_filter("quivan", QV_CUPS_FILTER)) << cups.log();
  ASSERT_TRUE(cups.add_queue_with_ppd("pages", server.printer_uri("lx300"),
                                      std::string(QV_PPD_DIR) + "/quivan-epson.ppd"))
      << cups.log();
  qvtest::write_file(dir.file("notes.txt"), "Quarterly notes\tcolumn two\n");
  const auto printed = cups.run_client(lp, {"-d", "pages", dir.file("notes.txt")});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  EXPECT_TRUE(cups.wait_until_idle()) << cups.log();
  EXPECT_EQ(cups.job_state(request_id(printed.out)), IPP_JSTATE_COMPLETED) << cups.log();
  const std::vector<std::string> outputs = device_files(device, 1);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(qvtest::job_states(server, "lx300"), std::vector<ipp_jstate_t>{IPP_JSTATE_COMPLETED});
  // The formatter's page: the family's set-up, the header's ruler and the
  // text as characters, the TAB expanded.
  const std::string stream = qvtest::read_file(device + "/" + outputs[0]);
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
  app_server& server = *server_;
  qvtest::write_file(dir.file("page.prn"),
                     qv::papp::alignment_page(*qv::family_by_name("epson"), "lx300"));
  qvtest::run_options render;
  render.program = QV_PREVIEW;
  render.args = {"-o", dir.file("page.pdf"), dir.file("page.prn")};
  render.env = {"PATH=/usr/bin:/bin"};
  const auto preview = qvtest::run_program(render);
  ASSERT_EQ(preview.exit_code, 0) << preview.err;

  qvtest::scheduler_setup setup;
  setup.system_programs = true;
  private_scheduler cups(setup);
  ASSERT_TRUE(cups.ok()) << cups.log();
  ASSERT_TRUE(cups.add_filter("quivan", QV_CUPS_FILTER)) << cups.log();
  ASSERT_TRUE(cups.add_filter("quivan-raster", QV_RASTER_FILTER)) << cups.log();
  ASSERT_TRUE(cups.add_queue_with_ppd("pages", server.printer_uri("lx300"),
                                      std::string(QV_PPD_DIR) + "/quivan-epson.ppd"))
      << cups.log();
  const auto printed = cups.run_client(lp, {"-d", "pages", dir.file("page.pdf")});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  EXPECT_TRUE(cups.wait_until_idle()) << cups.log();
  EXPECT_EQ(cups.job_state(request_id(printed.out)), IPP_JSTATE_COMPLETED) << cups.log();
  const std::vector<std::string> outputs = device_files(device, 1);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(qvtest::job_states(server, "lx300"), std::vector<ipp_jstate_t>{IPP_JSTATE_COMPLETED});
  const std::string stream = qvtest::read_file(device + "/" + outputs[0]);
  EXPECT_EQ(stream.rfind("\x1b@", 0), 0u) << "the graphics' reset first";
  EXPECT_NE(stream.find("\x1b*\x01"), std::string::npos) << "ESC * 1, the Epson bit image";
}

}  // namespace
