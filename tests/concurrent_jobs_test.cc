// SPDX-License-Identifier: Apache-2.0
// Print jobs run at once on different threads, each over services of its
// own: every job's stream, page count and result equal those of the same
// job run alone. A run that kept anything process-wide (a record of
// services, a buffer, a cache written as it goes) would mix the jobs'
// bytes or dates here, or race under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "job/job_run.h"
#include "support/memory_job.h"

namespace {

struct job_case {
  const char* name;
  qv::job_request request;
  std::string document;
};

qv::job_request request_for(const char* family, int16_t lines, int16_t offset,
                            qv::input_encoding input, int copies, const char* name, int day) {
  return qvtest::job_request_for(family, lines, offset, input, copies, name,
                                 qv::clock_reading{2026, 12, day, 16, 21, 5},
                                 qv::clock_reading{2025, 3, day, 5, 6, 8});
}

// A document long enough that the jobs' runs overlap: tabs, form feeds,
// long lines, and with UTF-8 characters beyond ASCII on some lines.
std::string document(int lines, bool utf8, char tag) {
  std::string d;
  for (int i = 0; i < lines; ++i) {
    d += tag;
    d += " line " + std::to_string(i) + "\tcolumn\t" +
         std::string(static_cast<size_t>(i % 150), tag);
    if (utf8 && i % 3 == 0) d += " caf\xc3\xa9 \xe2\x80\x94 \xe2\x94\x80\xe2\x94\x80 na\xc3\xafve";
    d += i % 97 == 96 ? "\f" : "\n";
  }
  return d;
}

std::vector<job_case> cases() {
  using qv::input_encoding;
  return {
      {"Epson, bytes", request_for("epson", 75, 0, input_encoding::bytes, 1, "a.txt", 1),
       document(3000, false, 'a')},
      {"IBM, UTF-8, margin, two copies",
       request_for("ibm", 20, 4, input_encoding::utf8, 2, "b\xc3\xa9.txt", 2),
       document(1500, true, 'b')},
      {"HP, bytes, short pages", request_for("hp", 8, 2, input_encoding::bytes, 1, "c", 3),
       document(2000, false, 'c')},
      {"HP, UTF-8, three copies", request_for("hp", 60, 0, input_encoding::utf8, 3, "d", 4),
       document(1000, true, 'd')},
      {"Epson, UTF-8, wide margin", request_for("epson", 66, 30, input_encoding::utf8, 1, "e", 5),
       document(2500, true, 'e')},
      {"IBM, bytes", request_for("ibm", 75, 0, input_encoding::bytes, 1, "f", 6),
       document(2500, false, 'f')},
  };
}

struct job_outcome {
  qv::job_result result{};
  std::string stream;
};

job_outcome run_alone(const job_case& c) {
  job_outcome o;
  o.stream = qvtest::job_stream(c.request, c.document, &o.result);
  return o;
}

TEST(ConcurrentJobs, EachJobPrintsAsItDoesAlone) {
  const std::vector<job_case> jobs = cases();
  std::vector<job_outcome> alone;
  for (const job_case& c : jobs) {
    alone.push_back(run_alone(c));
    ASSERT_EQ(alone.back().result.code, 0) << c.name << ": " << alone.back().result.message;
  }

  // Every job three times over, all at once.
  constexpr size_t rounds = 3;
  std::vector<job_outcome> together(jobs.size() * rounds);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < together.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = run_alone(jobs[i % jobs.size()]); });
  }
  for (std::thread& t : threads) t.join();

  for (size_t i = 0; i < together.size(); ++i) {
    const job_case& c = jobs[i % jobs.size()];
    const job_outcome& expected = alone[i % jobs.size()];
    SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(i / jobs.size() + 1));
    EXPECT_EQ(together[i].result.code, 0) << together[i].result.message;
    EXPECT_EQ(together[i].result.pages, expected.result.pages);
    ASSERT_TRUE(together[i].stream == expected.stream)
        << "first difference at byte "
        << std::mismatch(expected.stream.begin(), expected.stream.end(), together[i].stream.begin(),
                         together[i].stream.end())
                   .first -
               expected.stream.begin();
  }
}

}  // namespace
