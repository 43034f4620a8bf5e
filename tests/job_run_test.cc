// SPDX-License-Identifier: Apache-2.0
// A print job run through the job layer: the stream equals the formatter's
// own run of the same document with the same settings and dates, every copy
// included; requests it must refuse and faults of the job's input and output
// fail the job with a reason.
#include "job/job_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/scripted.h"
#include "run/run.h"
#include "run/run_state.h"
#include "support/memory_job.h"
#include "support/scripted_run.h"

namespace {

using qvtest::memory_job;

// The two readings differ in every field, so a header that took one for the other would not match
// the expected stream.
const qv::clock_reading processing{2026, 12, 22, 16, 21, 5};
const qv::clock_reading created{2025, 3, 4, 5, 6, 7};

qv::job_request request_for(const char* family, int16_t lines, int16_t offset,
                            qv::input_encoding input, int copies, const char* name) {
  return qvtest::job_request_for(family, lines, offset, input, copies, name, processing, created);
}

class JobRun : public qvtest::scripted_run {
 protected:
  // The formatter's own run over scripted services: the document as the
  // file `name`, printed `copies` times, with the job's clock and stamp.
  std::string formatter_run(const qv::job_request& r, const std::string& document, int64_t* pages) {
    start_afresh(r.processing);
    os.statuses = {0x90};
    std::string upper = r.document_name;
    qv::upper_case(upper.data());
    qv::scripted_file& f = os.files[upper];
    f.bytes = document;
    f.entry.date_word =
        static_cast<uint16_t>((r.created.year - 1980) << 9 | r.created.month << 5 | r.created.day);
    f.entry.time_word =
        static_cast<uint16_t>(r.created.hour << 11 | r.created.minute << 5 | r.created.second / 2);
    std::vector<std::string> args(static_cast<size_t>(r.copies), r.document_name);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    qv::run_settings settings = r.settings;
    settings.files_follow_on = true;  // as a job's copies do
    EXPECT_EQ(qv::run(platform(), rs.get(), settings, r.copies, argv.data()), 0);
    *pages = 0;
    const std::regex summary("  ([0-9]+) Pages");
    for (std::sregex_iterator it(os.console.begin(), os.console.end(), summary), end; it != end;
         ++it) {
      *pages += std::stoll((*it)[1]);
    }
    return os.printer;
  }
};

TEST_F(JobRun, StreamIsTheFormattersRunOfTheDocument) {
  const std::string text = "first\tline\n\fsecond page\r\nthird\n";
  std::string many;
  // Forty lines at 8 lines per page force many page breaks, so page numbering and headers are
  // compared across pages and again in the second copy.
  for (int i = 0; i < 40; ++i) many += "line " + std::to_string(i) + "\n";
  const std::string utf8 = "caf\xc3\xa9 \xe2\x80\x94 na\xc3\xafve\n\t\xe2\x86\x92 x\n";
  struct row {
    const char* name;
    qv::job_request request;
    std::string document;
  } rows[] = {
      {"Epson, one copy", request_for("epson", 75, 0, qv::input_encoding::bytes, 1, "notes.txt"),
       text},
      {"IBM, margin, short pages, two copies",
       request_for("ibm", 8, 4, qv::input_encoding::bytes, 2, "list.txt"), many},
      {"HP, three copies", request_for("hp", 60, 2, qv::input_encoding::bytes, 3, "a.txt"), many},
      {"Epson, UTF-8", request_for("epson", 20, 0, qv::input_encoding::utf8, 1, "caf\xc3\xa9.txt"),
       utf8},
      {"HP, UTF-8, two copies", request_for("hp", 75, 1, qv::input_encoding::utf8, 2, "u"), utf8},
      {"empty document", request_for("epson", 75, 0, qv::input_encoding::bytes, 1, "e"), ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    int64_t pages = 0;
    // The expected stream comes from the formatter itself and not from a stored text, so this test
    // shows that both paths agree, not that the layout is right.
    const std::string expected = formatter_run(r.request, r.document, &pages);
    // A call the script had no answer for would make the expected stream worthless, so the row
    // stops before the job is run.
    ASSERT_TRUE(os.unexpected.empty()) << os.unexpected.front();
    memory_job job;
    job.input = r.document;
    const qv::job_result result = run_print_job(r.request, job.io());
    EXPECT_EQ(result.code, 0) << result.message;
    EXPECT_STREQ(result.message, "");
    EXPECT_EQ(result.pages, pages);
    // Even the empty document prints a page, so the total can never be below the number of copies.
    EXPECT_GE(result.pages, r.request.copies);
    EXPECT_EQ(qvtest::visible(job.output), qvtest::visible(expected));
  }
}

// N copies are N sets of sheets: the first page starts on the job's fresh
// sheet, each copy ends with its form feed, and the next copy starts on the
// sheet that brought up (today's formatter run of several files keeps a
// blank form between them on continuous paper; a job's copies do not).
TEST_F(JobRun, FirstPageStartsWithoutAFormFeedAndCopiesFollowWithoutABlankSheet) {
  const std::string document = "one\ftwo\n";  // two pages a copy
  for (const char* family : {"epson", "ibm", "hp"}) {
    SCOPED_TRACE(family);
    memory_job one, three;
    one.input = three.input = document;
    const qv::job_result r1 =
        run_print_job(request_for(family, 75, 0, qv::input_encoding::bytes, 1, "n"), one.io());
    const qv::job_result r3 =
        run_print_job(request_for(family, 75, 0, qv::input_encoding::bytes, 3, "n"), three.io());
    ASSERT_EQ(r1.code, 0) << r1.message;
    ASSERT_EQ(r3.code, 0) << r3.message;
    ASSERT_EQ(r1.pages, 2);
    ASSERT_EQ(r3.pages, 6);
    const size_t first = one.output.find("print dtg");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(one.output.substr(0, first).find('\f'), std::string::npos)
        << qvtest::visible(one.output.substr(0, first));
    // One sheet fed a page: as many form feeds as pages, none doubled.
    EXPECT_EQ(std::count(three.output.begin(), three.output.end(), '\f'), r3.pages);
    EXPECT_EQ(three.output.find("\f\f"), std::string::npos) << qvtest::visible(three.output);
    // The set-up once, then the one copy's pages three times over.
    qv::family_bytes bytes{};
    qv::family_by_name(family)->build(75, &bytes);
    const std::string setup(bytes.setup, bytes.setup_length);
    ASSERT_EQ(one.output.compare(0, setup.size(), setup), 0);
    const std::string pages = one.output.substr(setup.size());
    EXPECT_EQ(qvtest::visible(three.output), qvtest::visible(setup + pages + pages + pages));
  }
}

// The header's name carries no printer command and is never a control file
// or blank: control bytes show as '?', an empty name as "(UNTITLED)".
TEST_F(JobRun, TheNameNeverReadsAsAControlFileOrCommandsAndIsCutToTheFieldWhole) {
  // In the control byte row the literal is split because a hex escape takes in every hex digit
  // that follows: "\x0c" directly before "c" would be read as one longer escape.
  struct row {
    const char* name;
    std::string document_name;
    qv::input_encoding input;
    std::string shown;  // the header's name
  } rows[] = {
      {"leading @", "@list", qv::input_encoding::bytes, "LIST"},
      {"long name", std::string(120, 'a'), qv::input_encoding::bytes, std::string(99, 'A')},
      // 48 two-byte characters and one cut in half: the half is left out.
      {"long UTF-8 name",
       std::string("xy") +
           [] {
             std::string s;
             for (int i = 0; i < 60; ++i) s += "\xc3\xa9";
             return s;
           }(),
       qv::input_encoding::utf8, "XY" + std::string(48, '\x82')},
      // ESC E resets a LaserJet, FF ejects a sheet.
      {"control bytes",
       "a\x1b"
       "Eb\x0c"
       "c\x7f\x01",
       qv::input_encoding::bytes, "A?EB?C??"},
      {"control bytes in UTF-8", "caf\xc3\xa9\x1b\n", qv::input_encoding::utf8, "CAF\x82??"},
      {"an empty name", "", qv::input_encoding::bytes, "(UNTITLED)"},
      {"a name of '@' only", "@@", qv::input_encoding::utf8, "(UNTITLED)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    memory_job job;
    job.input = "body\n";
    const qv::job_request q = request_for("epson", 75, 0, r.input, 1, r.document_name.c_str());
    ASSERT_EQ(run_print_job(q, job.io()).code, 0);
    // Searching for the name together with its line end proves that nothing trails it, so a name
    // cut too late would not be found.
    const size_t at = job.output.find(r.shown + "\r\n");
    ASSERT_NE(at, std::string::npos) << qvtest::visible(job.output);
    // The name stands whole behind the time or its padding.
    EXPECT_TRUE(job.output[at - 1] == ' ' || std::isdigit(job.output[at - 1]));
    EXPECT_NE(job.output.find("body"), std::string::npos);
  }
}

// The first three rows are refused on their settings alone, before the document is touched; the
// others fail while reading, rewinding or writing.
TEST_F(JobRun, RefusedRequestsAndFaultsFailTheJobWithAReason) {
  struct row {
    const char* name;
    qv::job_request request;
    memory_job job;
    const char* reason;  // part of the message
    bool reads_nothing;
  } rows[] = {
      {"seven lines",
       request_for("epson", 7, 0, qv::input_encoding::bytes, 1, "n"),
       {},
       "lines per page must be 8 or more, not 7",
       true},
      {"no copies",
       request_for("hp", 75, 0, qv::input_encoding::bytes, 0, "n"),
       {},
       "copies must be 1 or more, not 0",
       true},
      {"no family",
       request_for("none", 75, 0, qv::input_encoding::bytes, 1, "n"),
       {},
       "no printer family",
       true},
      {"unreadable input", request_for("epson", 75, 0, qv::input_encoding::bytes, 1, "n"),
       [] {
         memory_job j;
         j.fail_reads = true;
         return j;
       }(),
       "reading the document failed: No space left on device", false},
      {"input that cannot be read again",
       request_for("epson", 75, 0, qv::input_encoding::bytes, 2, "n"),
       [] {
         // Two copies are requested because the input is read again only for the second one; with
         // a single copy this fault would not show.
         memory_job j;
         j.can_rewind = false;
         return j;
       }(),
       "could not be read again", false},
      {"output that stops taking bytes",
       request_for("ibm", 75, 0, qv::input_encoding::bytes, 1, "n"),
       [] {
         memory_job j;
         // The output takes 100 bytes and then fails, far fewer than the document needs.
         j.accept = 100;
         return j;
       }(),
       "writing the printer stream failed: No space left on device", false},
  };
  // The row is not const because the job records its reads and output in it, and both are checked
  // afterwards.
  for (row& r : rows) {
    SCOPED_TRACE(r.name);
    r.job.input = std::string(200000, 'x') + "\n";
    const qv::job_result result = run_print_job(r.request, r.job.io());
    EXPECT_NE(result.code, 0);
    EXPECT_NE(std::string(result.message).find(r.reason), std::string::npos) << result.message;
    // A refused request must leave no trace: no read of the input and not one byte, not even a
    // printer setup, in the output.
    if (r.reads_nothing) {
      EXPECT_EQ(r.job.reads, 0);
      EXPECT_EQ(r.job.output, "");
    }
  }
}

// A copy that stops part-way ends the job there: its pages up to the
// fault are printed and counted with the whole copies before it, the
// reason is given, and no later copy is started.
TEST_F(JobRun, ACopyThatStopsPartWayIsCountedToItsFaultAndEndsTheJob) {
  std::string document, half;  // eight lines a page: five pages, and three
  for (int i = 0; i < 40; ++i) {
    document += "line " + std::to_string(i) + "\n";
    if (i == 19) half = document;
  }
  const qv::job_request one = request_for("ibm", 8, 0, qv::input_encoding::bytes, 1, "n");
  qv::job_result whole_result{}, half_result{};
  const std::string whole_copy = qvtest::job_stream(one, document, &whole_result);
  const std::string half_copy = qvtest::job_stream(one, half, &half_result);
  ASSERT_EQ(whole_result.code, 0);
  ASSERT_EQ(half_result.code, 0);
  ASSERT_LT(half_result.pages, whole_result.pages);
  qv::family_bytes bytes{};
  qv::family_by_name("ibm")->build(8, &bytes);
  const std::string setup(bytes.setup, bytes.setup_length);
  ASSERT_EQ(whole_copy.compare(0, setup.size(), setup), 0);
  const std::string pages = whole_copy.substr(setup.size());
  const std::string half_pages = half_copy.substr(setup.size());

  struct row {
    const char* name;
    long fail_after;
    int rewind_limit;
    const char* reason;
    std::string stream;  // after the set-up
    int64_t pages;
    int rewinds;
  } rows[] = {
      {"a read fails half-way through the second copy",
       static_cast<long>(document.size() + half.size()), -1, "reading the document failed",
       pages + half_pages, whole_result.pages + half_result.pages, 1},
      {"the third copy cannot be read again", -1, 1, "could not be read again", pages + pages,
       2 * whole_result.pages, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    memory_job job;
    job.input = document;
    job.fail_after = r.fail_after;
    job.rewind_limit = r.rewind_limit;
    const qv::job_result result =
        run_print_job(request_for("ibm", 8, 0, qv::input_encoding::bytes, 4, "n"), job.io());
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(std::string(result.message).find(r.reason), std::string::npos) << result.message;
    EXPECT_EQ(result.pages, r.pages);
    EXPECT_EQ(job.rewinds, r.rewinds);
    EXPECT_EQ(qvtest::visible(job.output), qvtest::visible(setup + r.stream));
  }
}

}  // namespace
