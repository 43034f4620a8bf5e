// SPDX-License-Identifier: Apache-2.0
// The manual pages and the programs say the same: every variable the
// formatter reads, every server option the printer application reads and
// every job option of the filter and the application stands in its page,
// the numbers with the limits and the default the programs enforce.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "run/setting_table.h"
#include "support/run_binary.h"

namespace {

// A page's text as a reader sees it: roff's font changes and requests
// dropped, its escapes for the minus, the space and the times sign read,
// white space made single spaces.
std::string manual_text(const std::string& name) {
  const std::string roff = qvtest::read_file(std::string(QV_SOURCE_DIR) + "/doc/" + name);
  EXPECT_FALSE(roff.empty()) << name;
  std::string text;
  for (size_t i = 0; i < roff.size(); ++i) {
    const char c = roff[i];
    if ((i == 0 || roff[i - 1] == '\n') && c == '.') {
      // A request: its name goes, its arguments stay, quotes dropped.
      while (i < roff.size() && roff[i] != ' ' && roff[i] != '\n') ++i;
      if (i < roff.size() && roff[i] == '\n') text += ' ';
      continue;
    }
    if (c == '"') continue;
    if (c == '\\' && i + 1 < roff.size()) {
      const char e = roff[++i];
      if (e == 'f' && i + 1 < roff.size()) {
        ++i;  // \fB, \fR, \fI
      } else if (e == '(' && i + 2 < roff.size()) {
        text += roff.compare(i + 1, 2, "mu") == 0 ? "x" : " ";
        i += 2;
      } else if (e == '-') {
        text += '-';
      } else if (e == '~' || e == ' ') {
        text += ' ';
      }
      continue;
    }
    text += (c == '\n' || c == '\t') ? ' ' : c;
  }
  std::string single;
  for (char c : text) {
    if (c == ' ' && !single.empty() && single.back() == ' ') continue;
    single += c;
  }
  return single;
}

// Every distinct match of the first group of `pattern` in the files below
// `folder` whose names end in ".cc".
std::set<std::string> names_in_sources(const std::string& folder, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(QV_SOURCE_DIR) + "/" + folder)) {
    if (entry.path().extension() != ".cc") continue;
    const std::string source = qvtest::read_file(entry.path().string());
    for (std::sregex_iterator m(source.begin(), source.end(), re), end; m != end; ++m)
      found.insert((*m)[1].str());
  }
  return found;
}

// The 300 characters of `text` from the first `name`, where the page
// describes it; "" when it is not there.
std::string entry_of(const std::string& text, const std::string& name) {
  const size_t at = text.find(name);
  if (at == std::string::npos) return "";
  return text.substr(at, 300);
}

TEST(ManualPages, TheFormattersVariablesAreAllInItsPage) {
  const std::string page = manual_text("quivan.1");
  std::set<std::string> variables;
  for (const char* folder : {"src/run", "src/platform", "src/pages", "src/printer", "src/spool"}) {
    for (const std::string& v : names_in_sources(folder, "\"(QV_[A-Z_]+)\"")) variables.insert(v);
  }
  for (const char* v : {qv::lines_setting.variable, qv::margin_setting.variable,
                        qv::input_setting.variable})
    variables.insert(v);
  EXPECT_GE(variables.size(), 8u);  // the sources were read
  for (const std::string& v : variables) EXPECT_NE(page.find(v), std::string::npos) << v;
}

TEST(ManualPages, ThePrinterApplicationsServerOptionsAreAllInItsPage) {
  const std::string page = manual_text("quivan-printer-app.1");
  std::set<std::string> options = names_in_sources("src/printer_app", "option\\(\"([a-z-]+)\"\\)");
  for (const std::string& o :
       names_in_sources("src/printer_app", "command_line_option\\(args, \"([a-z-]+)\"\\)"))
    options.insert(o);
  // The server a sub-command starts for itself is PAPPL's own affair.
  options.erase("private-server");
  EXPECT_GE(options.size(), 10u);  // the sources were read
  for (const std::string& o : options) EXPECT_NE(page.find(o), std::string::npos) << o;
}

// The job options with their limits and defaults, in the printer
// application's page (its IPP attributes) and the filter's (its PPD
// options).
TEST(ManualPages, JobOptionsHaveTheLimitsTheProgramsEnforce) {
  const std::string app = manual_text("quivan-printer-app.1");
  const std::string filter = manual_text("quivan-cups.8");
  for (const qv::number_setting* s : {&qv::lines_setting, &qv::margin_setting}) {
    const std::string range = std::to_string(s->lowest) + " to " + std::to_string(s->highest) +
                              " (default " + s->fallback_text + ")";
    for (const auto& [page, name] : {std::pair{app, s->attribute}, std::pair{filter, s->option}}) {
      SCOPED_TRACE(name);
      const std::string entry = entry_of(page, name);
      ASSERT_FALSE(entry.empty());
      EXPECT_NE(entry.find(range), std::string::npos) << entry;
    }
  }
  for (const auto& [page, name] :
       {std::pair{app, qv::input_setting.attribute}, std::pair{filter, qv::input_setting.option}}) {
    SCOPED_TRACE(name);
    const std::string entry = entry_of(page, name);
    ASSERT_FALSE(entry.empty());
    for (const char* value : {qv::input_utf8, qv::input_bytes})
      EXPECT_NE(entry.find(value), std::string::npos) << entry;
    EXPECT_NE(entry.find(std::string(qv::input_setting.fallback) + " (the default"),
              std::string::npos)
        << entry;
  }
}

// Each page leads to the other three.
TEST(ManualPages, EachPageSeesTheOthers) {
  const std::pair<const char*, const char*> pages[] = {{"quivan.1", "quivan (1)"},
                                                       {"quivan-preview.1", "quivan-preview (1)"},
                                                       {"quivan-printer-app.1", "quivan-printer-app (1)"},
                                                       {"quivan-cups.8", "quivan-cups (8)"}};
  for (const auto& [file, _] : pages) {
    SCOPED_TRACE(file);
    const std::string text = manual_text(file);
    const size_t see_also = text.find("SEE ALSO");
    ASSERT_NE(see_also, std::string::npos);
    for (const auto& [other, reference] : pages) {
      if (std::string(other) == file) continue;
      EXPECT_NE(text.find(reference, see_also), std::string::npos) << reference;
    }
  }
}

}  // namespace
