// SPDX-License-Identifier: Apache-2.0
// Print-Job, Validate-Job and Create-Job answer a job's values alike: a
// value the printer cannot honour is substituted (left out, returned in the
// unsupported-attributes group, successful-ok-ignored-or-substituted-
// attributes) unless the client asks for ipp-attribute-fidelity, which
// refuses the request and makes no job. CUPS's IPP backend sends
// Validate-Job before every job and cancels the job when it is refused.
#include <cups/cups.h>

#include <functional>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

using qvtest::PrinterApp;

// One value of a job template attribute, added to a request.
struct value_row {
  // Must equal the name that add puts in, since the test expects exactly this name back as
  // unsupported.
  const char* name;  // the attribute
  std::function<void(ipp_t*)> add;
};

// Keyword syntax in the job group; attributes of another syntax are added with their own ippAdd
// calls.
void add_keyword(ipp_t* r, const char* name, const char* value) {
  ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, name, nullptr, value);
}

// Values none of the three printers can honour.
std::vector<value_row> unhonoured_values() {
  // Each row adds one attribute, so that an answer can name just that one. Every value has the
  // right syntax and is merely out of the printer's reach: 1000 copies is one more than the 999
  // that the second test expects to pass.
  return {
      {"sides", [](ipp_t* r) { add_keyword(r, "sides", "two-sided-long-edge"); }},
      {"media", [](ipp_t* r) { add_keyword(r, "media", "na_legal_8.5x14in"); }},
      {"print-color-mode", [](ipp_t* r) { add_keyword(r, "print-color-mode", "color"); }},
      {"printer-resolution",
       [](ipp_t* r) {
         ippAddResolution(r, IPP_TAG_JOB, "printer-resolution", IPP_RES_PER_INCH, 1200, 1200);
       }},
      {"job-sheets",
       [](ipp_t* r) {
         ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-sheets", nullptr, "standard");
       }},
      {"finishings",
       [](ipp_t* r) {
         ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_ENUM, "finishings", IPP_FINISHINGS_STAPLE);
       }},
      {"output-bin", [](ipp_t* r) { add_keyword(r, "output-bin", "stacker-7"); }},
      {"number-up",
       [](ipp_t* r) { ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "number-up", 4); }},
      {"copies", [](ipp_t* r) { ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 1000); }},
      {"page-ranges", [](ipp_t* r) { ippAddRange(r, IPP_TAG_JOB, "page-ranges", 1, 2); }},
  };
}

// absent leaves the attribute out and off sends it as false; the tests expect the same answer to
// both.
enum class fidelity { absent, off, on };

struct answer {
  // This default is none of the statuses the tests expect, so a failed connection shows up as a
  // failure.
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
  int job_id = 0;
  std::vector<std::string> unsupported;  // the names in the unsupported-attributes group
};

class AttributeFidelity : public PrinterApp {
 protected:
  // Sends `op` to `printer` over TCP with the values `add` puts in, the
  // fidelity asked for, and (for Print-Job) a line of text in `format`.
  answer send(ipp_op_t op, const std::string& printer, const std::function<void(ipp_t*)>& add,
              fidelity f, const char* format = "text/plain") {
    answer a;
    http_t* http = qvtest::connect_to(*server_);
    if (!http) return a;
    ipp_t* request = qvtest::printer_request(op, *server_, printer, "tester");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "values");
    // Create-Job carries no document, so it names no format either.
    if (op != IPP_OP_CREATE_JOB)
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                   format);
    // Goes in before add runs, because operation attributes must precede the job attributes that
    // add brings. A row that adds its own ipp-attribute-fidelity has to use absent, or it would be
    // sent twice.
    if (f != fidelity::absent)
      ippAddBoolean(request, IPP_TAG_OPERATION, "ipp-attribute-fidelity", f == fidelity::on);
    if (add) add(request);
    const std::string resource = qvtest::resource_of(printer);
    const std::string document = "one line\n";
    // Stays null when sending fails; the lookups below then find nothing, and ippDelete accepts
    // null.
    ipp_t* response = nullptr;
    // Print-Job sends its document after the request and so takes the three-step way, where the
    // request is deleted here. cupsDoRequest deletes it itself.
    if (op == IPP_OP_PRINT_JOB) {
      if (cupsSendRequest(http, request, resource.c_str(), ippLength(request) + document.size()) ==
              HTTP_STATUS_CONTINUE &&
          cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE)
        response = cupsGetResponse(http, resource.c_str());
      ippDelete(request);
    } else {
      response = cupsDoRequest(http, request, resource.c_str());
    }
    a.status = cupsLastError();
    // Validate-Job makes no job, so its answer has no job-id and this stays 0.
    a.job_id = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response)) {
      // Names are kept in the order of the answer, and the tests compare the whole list, so an
      // extra name fails as much as a missing one.
      if (ippGetGroupTag(attr) == IPP_TAG_UNSUPPORTED_GROUP && ippGetName(attr))
        a.unsupported.push_back(ippGetName(attr));
    }
    ippDelete(response);
    httpClose(http);
    return a;
  }
};

const ipp_op_t job_operations[] = {IPP_OP_VALIDATE_JOB, IPP_OP_PRINT_JOB, IPP_OP_CREATE_JOB};

// Sends ten values with three operations and three fidelities, 90 requests to each printer. Only
// absent and off may make jobs, so 20 are printed and 20 created.
TEST_F(AttributeFidelity, AValueThePrinterCannotHonourIsSubstitutedUnlessFidelityIsAsked) {
  for (const auto& p : qvtest::one_printer_per_family) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    std::vector<int> printed, created;
    for (const value_row& v : unhonoured_values()) {
      for (ipp_op_t op : job_operations) {
        for (fidelity f : {fidelity::absent, fidelity::off, fidelity::on}) {
          SCOPED_TRACE(std::string(v.name) + ", " + ippOpString(op) + ", fidelity " +
                       (f == fidelity::absent ? "absent"
                        : f == fidelity::off  ? "false"
                                              : "true"));
          const answer a = send(op, p.printer, v.add, f);
          // Holds for all three fidelities: a refusal names the value just as a substitution does.
          EXPECT_EQ(a.unsupported, std::vector<std::string>{v.name});
          if (f == fidelity::on) {
            EXPECT_EQ(a.status, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES) << cupsLastErrorString();
            EXPECT_EQ(a.job_id, 0);
            continue;
          }
          EXPECT_EQ(a.status, IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED) << cupsLastErrorString();
          // Print-Job and Create-Job must give an id, and Validate-Job must not.
          EXPECT_EQ(a.job_id != 0, op != IPP_OP_VALIDATE_JOB);
          if (op == IPP_OP_PRINT_JOB) printed.push_back(a.job_id);
          if (op == IPP_OP_CREATE_JOB) created.push_back(a.job_id);
        }
      }
    }
    // Jobs were made only where the answer gave one, and the printed ones
    // print, with what was substituted left out (1000 copies as one).
    for (int id : created) qvtest::cancel_job(*server_, p.printer, id);
    // The states are gathered and compared in one go, so a failure shows those of all the printed
    // jobs together.
    std::vector<ipp_jstate_t> completed;
    for (int id : printed) {
      // wait_for_job needs only the id; it fills in the rest.
      qvtest::job_outcome job;
      job.id = id;
      qvtest::wait_for_job(*server_, p.printer, &job);
      completed.push_back(job.state);
    }
    EXPECT_EQ(completed, std::vector<ipp_jstate_t>(printed.size(), IPP_JSTATE_COMPLETED))
        << server_->log();
    // Counts what the printer really holds, 40 jobs here, so a job made by a refused or validating
    // request is noticed even though its answer gave no id.
    EXPECT_EQ(qvtest::job_states(*server_, p.printer).size(), printed.size() + created.size());
  }
}

TEST_F(AttributeFidelity, ValuesThePrinterHonoursPassWithFidelityAndOthersAreRefusedAnyway) {
  add("lx300", "quivan_epson");
  // Unlike the rows of the first test, this puts all the values into one request, so a single one
  // not honoured would have it refused under fidelity.
  const auto honoured = [](ipp_t* r) {
    add_keyword(r, "sides", "one-sided");
    add_keyword(r, "media", "iso_a4_210x297mm");
    add_keyword(r, "print-color-mode", "monochrome");
    ippAddResolution(r, IPP_TAG_JOB, "printer-resolution", IPP_RES_PER_INCH, 120, 72);
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-sheets", nullptr, "none");
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_ENUM, "finishings", IPP_FINISHINGS_NONE);
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "number-up", 1);
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 999);
  };
  // A null add sends no job values at all, as in the row about the format.
  struct row {
    const char* name;
    std::function<void(ipp_t*)> add;
    fidelity f;
    const char* format;
    ipp_status_t status;
    std::vector<std::string> unsupported;
  } rows[] = {
      {"every value honoured", honoured, fidelity::on, "text/plain", IPP_STATUS_OK, {}},
      {"a format the printer does not print, with fidelity",
       nullptr,
       fidelity::on,
       "application/pdf",
       IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED,
       {"document-format"}},
      {"a fidelity of the wrong syntax",
       [](ipp_t* r) {
         // An integer where IPP defines a boolean. The row leaves fidelity absent so that this is
         // the only one in the request.
         ippAddInteger(r, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "ipp-attribute-fidelity", 1);
       },
       fidelity::absent,
       "text/plain",
       IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES,
       {"ipp-attribute-fidelity"}},
      {"a finishing of the wrong syntax",
       [](ipp_t* r) { add_keyword(r, "finishings", "staple"); },
       fidelity::off,
       "text/plain",
       IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES,
       {"finishings"}},
      {"no copies",
       [](ipp_t* r) { ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 0); },
       fidelity::off,
       "text/plain",
       IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES,
       {"copies"}},
  };
  // The rows with a wrong syntax or no copies are refused although fidelity is off or absent.
  // Staple as an enum is substituted in the first test, while staple as a keyword is an error
  // here.
  for (const row& r : rows) {
    for (ipp_op_t op : {IPP_OP_VALIDATE_JOB, IPP_OP_PRINT_JOB}) {
      SCOPED_TRACE(std::string(r.name) + ", " + ippOpString(op));
      // Jobs add up from row to row, so the count is taken afresh before each request and compared
      // with the one after it.
      const size_t jobs = qvtest::job_states(*server_, "lx300").size();
      const answer a = send(op, "lx300", r.add, r.f, r.format);
      EXPECT_EQ(a.status, r.status) << cupsLastErrorString();
      EXPECT_EQ(a.unsupported, r.unsupported);
      // True only for the first row with Print-Job; every other case must leave the count as it
      // was.
      const bool made = r.status == IPP_STATUS_OK && op == IPP_OP_PRINT_JOB;
      EXPECT_EQ(a.job_id != 0, made);
      EXPECT_EQ(qvtest::job_states(*server_, "lx300").size(), jobs + (made ? 1 : 0));
      // A job made prints, and has ended before the server is stopped
      // (which waits for jobs that have not).
      if (a.job_id != 0) {
        // The state starts as pending, so a job that does not end in time fails the check below.
        qvtest::job_outcome job;
        job.id = a.job_id;
        qvtest::wait_for_job(*server_, "lx300", &job);
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
      }
    }
  }
}

}  // namespace
