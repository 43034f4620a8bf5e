// SPDX-License-Identifier: Apache-2.0
// What a printer advertises, a client can trust: every page its attributes
// point at exists, nothing is claimed that the printer is not (certified),
// each media size is listed once, and the continuous 12 in form has its
// standard name, a state file's earlier name included.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

using qvtest::PrinterApp;

// The values of an attribute's text form ("a,b,{x=1 y=2},{...}"), split at
// the commas outside braces.
std::vector<std::string> values_of(const std::string& text) {
  std::vector<std::string> values;
  std::string value;
  int depth = 0;
  for (char c : text) {
    if (c == ',' && depth == 0) {
      values.push_back(value);
      value.clear();
      continue;
    }
    depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    value += c;
  }
  if (!text.empty()) values.push_back(value);
  return values;
}

TEST_F(PrinterApp, EveryPageThePrinterPointsAtExistsAndNothingUnofferedIsClaimed) {
  for (const auto& p : qvtest::one_printer_per_family) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    const std::string own = "http://localhost:" + std::to_string(server_->port());
    const std::string own_ip = "http://127.0.0.1:" + std::to_string(server_->port());
    int pages = 0;
    for (const auto& a : qvtest::all_printer_attributes(*server_, p.printer)) {
      EXPECT_NE(a.name, "mopria-certified");
      for (const std::string& v : values_of(a.text)) {
        for (const std::string& base : {own, own_ip}) {
          if (v.rfind(base + "/", 0) != 0) continue;
          SCOPED_TRACE(a.name + " = " + v);
          ++pages;
          EXPECT_EQ(qvtest::web_get(*server_, v.substr(base.size())).status, HTTP_STATUS_OK);
        }
      }
    }
    EXPECT_GT(pages, 0) << "printer-more-info and printer-icons point at the server's pages";
  }
}

TEST_F(PrinterApp, EachMediaSizeIsListedOnceAndTheTwelveInchFormHasItsStandardName) {
  for (const auto& p : qvtest::one_printer_per_family) {
    SCOPED_TRACE(p.printer);
    add(p.printer, p.driver);
    const std::vector<std::string> sizes =
        values_of(qvtest::printer_attribute(*server_, p.printer, "media-size-supported"));
    EXPECT_EQ(std::set<std::string>(sizes.begin(), sizes.end()).size(), sizes.size())
        << qvtest::printer_attribute(*server_, p.printer, "media-size-supported");
    const std::vector<std::string> names =
        values_of(qvtest::printer_attribute(*server_, p.printer, "media-supported"));
    EXPECT_EQ(sizes.size(), names.size() - (qv::family_by_name(p.family)->tractor_feed ? 1 : 0))
        << "Letter and the 8.5 x 11 in continuous form are one size";
    const bool fanfold =
        std::find(names.begin(), names.end(), "na_fanfold-eur_8.5x12in") != names.end();
    EXPECT_EQ(fanfold, qv::family_by_name(p.family)->tractor_feed);
    EXPECT_EQ(std::find(names.begin(), names.end(), "custom_continuous_8.5x12in"), names.end());
  }
}

// A state file of an earlier version names the 12 in form
// custom_continuous_8.5x12in as the default and the loaded media: both
// read as the standard name, and a job prints on it.
TEST_F(PrinterApp, TheTwelveInchFormsEarlierNameInAStateFileReadsAsItsStandardName) {
  add("lx300", "quivan_epson");
  ASSERT_EQ(qvtest::set_default(*server_, "lx300", {"media", "na_fanfold-eur_8.5x12in", false}),
            IPP_STATUS_OK)
      << cupsLastErrorString();
  ASSERT_TRUE(server_->stop());
  const std::string state_file = dir_.file("quivan-printer-app.state");
  std::string state = qvtest::read_file(state_file);
  const std::string now = "na_fanfold-eur_8.5x12in", was = "custom_continuous_8.5x12in";
  int replaced = 0;
  for (size_t at = state.find(now); at != std::string::npos; at = state.find(now, at)) {
    state.replace(at, now.size(), was);
    ++replaced;
  }
  ASSERT_GE(replaced, 1) << state;
  qvtest::write_file(state_file, state);
  start();
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "media-default"), now);
  const std::string ready = qvtest::printer_attribute(*server_, "lx300", "media-col-ready");
  EXPECT_EQ(ready.find(was), std::string::npos) << ready;
  const qvtest::job_outcome job = print("lx300", "on the long form\n", "long");
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
}

}  // namespace
