// SPDX-License-Identifier: Apache-2.0
// Documents in a format the printer does not advertise are refused when
// they are sent (Print-Job, Validate-Job, Send-Document), with
// client-error-document-format-not-supported and no job; the formats it
// advertises print, and an untyped document goes to the printer as it is.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "picture_documents.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

const std::string pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";

// Sends `op` to the printer (with the document, when there is one) and
// returns the answer's status; `job_id` names the job of a Send-Document.
ipp_status_t send_request(const qvtest::app_server& server, const std::string& printer, ipp_op_t op,
                          const char* format, const std::string& document, int job_id = 0,
                          int* created = nullptr) {
  http_t* http = qvtest::connect_to(server);
  if (!http) return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
  ipp_t* request = qvtest::printer_request(op, server, printer, "tester");
  if (job_id) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  if (op == IPP_OP_SEND_DOCUMENT) ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
  if (format)
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  const std::string resource = qvtest::resource_of(printer);
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
  if (cupsSendRequest(http, request, resource.c_str(), ippLength(request) + document.size()) ==
          HTTP_STATUS_CONTINUE &&
      (document.empty() ||
       cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE)) {
    ipp_t* response = cupsGetResponse(http, resource.c_str());
    status = cupsLastError();
    if (created) *created = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
    ippDelete(response);
  } else {
    status = cupsLastError();
  }
  ippDelete(request);
  httpClose(http);
  return status;
}

TEST_F(PrinterApp, AFormatThePrinterDoesNotAdvertiseIsRefusedWhenSent) {
  add("lx300", "quivan_epson");
  const struct {
    const char* name;
    const char* format;
    std::string document;
    bool printed;
    bool as_is = false;  // the device gets the document unchanged
  } rows[] = {
      {"pdf", "application/pdf", pdf, false},
      {"postscript", "application/postscript", "%!PS\nshowpage\n", false},
      {"pcl", "application/vnd.hp-PCL",
       "\x1b"
       "E raw page\f",
       false},  // the LaserJet's
      {"text", "text/plain", "a line\n", true},
      {"pwg", "image/pwg-raster", qvtest::pwg_picture(120, 72), true},
      {"untyped-text", "application/octet-stream", "a line\n", true},
      // Untyped bytes go to the printer as they are, whatever they hold.
      {"untyped-pdf", "application/octet-stream", pdf, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::size_t jobs_before = qvtest::job_states(*server_, "lx300").size();
    job_outcome job = qvtest::print_job(*server_, "lx300", r.document, r.format, r.name, {});
    if (!r.printed) {
      EXPECT_EQ(job.status, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED)
          << cupsLastErrorString();
      EXPECT_NE(std::string(cupsLastErrorString()).find(r.format), std::string::npos)
          << cupsLastErrorString();
      EXPECT_EQ(job.id, 0);
      EXPECT_EQ(qvtest::job_states(*server_, "lx300").size(), jobs_before);
      EXPECT_EQ(send_request(*server_, "lx300", IPP_OP_VALIDATE_JOB, r.format, ""),
                IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED);
      continue;
    }
    ASSERT_EQ(job.status, IPP_STATUS_OK) << cupsLastErrorString() << server_->log();
    qvtest::wait_for_job(*server_, "lx300", &job);
    EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
    EXPECT_FALSE(output("lx300", r.name).empty());
    if (r.as_is) {
      EXPECT_EQ(output("lx300", r.name), r.document);
    }
  }
}

// A job made by Create-Job is refused a PDF document and then takes a text
// one, which it prints.
TEST_F(PrinterApp, SendDocumentRefusesAFormatThePrinterDoesNotAdvertise) {
  add("lx300", "quivan_epson");
  int id = 0;
  ASSERT_EQ(send_request(*server_, "lx300", IPP_OP_CREATE_JOB, nullptr, "", 0, &id), IPP_STATUS_OK);
  ASSERT_NE(id, 0);
  EXPECT_EQ(send_request(*server_, "lx300", IPP_OP_SEND_DOCUMENT, "application/pdf", pdf, id),
            IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED);
  EXPECT_EQ(send_request(*server_, "lx300", IPP_OP_SEND_DOCUMENT, "text/plain", "a line\n", id),
            IPP_STATUS_OK);
  job_outcome job;
  job.id = id;
  qvtest::wait_for_job(*server_, "lx300", &job);
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
}

}  // namespace
