// SPDX-License-Identifier: Apache-2.0
// The start check of the program's wrappers of PAPPL 1.3: it names every
// wrapper the program has, and a program whose wrappers are not in force
// does not start. The table of the mends is the documentation's, row for
// row, and each names a test there is.
#include "printer_app/pappl_mends/wrapped_functions.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "printer_app/pappl_mends/mends.h"
#include "support/run_binary.h"

namespace {

// The functions the program defines in place of a library's: those it
// exports that a library linked here defines too.
std::set<std::string> program_wrappers(const std::string& program) {
  qvtest::run_options o;
  o.program = "/usr/bin/nm";
  o.args = {"-D", "--defined-only", program};
  const qvtest::run_result r = qvtest::run_program(o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::set<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name) || (type != "T" && type != "W")) continue;
    if (name.rfind("_Z", 0) == 0 || name == "main" || name == "_init" || name == "_fini") continue;
    if (dlsym(RTLD_NEXT, name.c_str())) names.insert(name);  // a library's, not this program's
  }
  return names;
}

TEST(WrappedFunctions, TheStartCheckNamesEveryWrapperOfTheProgram) {
  if (access("/usr/bin/nm", X_OK) != 0) GTEST_SKIP() << "no nm to list the program's symbols";
  const std::vector<std::string> names = qv::printer_app::wrapped_functions();
  const std::set<std::string> table(names.begin(), names.end());
  EXPECT_EQ(program_wrappers(QV_PRINTER_APP), table);
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test's source under tests/, to find a test by its name.
std::string test_sources() {
  std::string all;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(QV_SOURCE_DIR) / "tests")) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".cc" || ext == ".txt")) all += read_text(entry.path());
  }
  return all;
}

// The documentation's table: a row for each fault (the fault, the mend,
// the test, the version that fixes it), in the table's order; the mend
// names the functions wrapped for it in backquotes, among other names, and
// "Fixed in" is the version or "not yet".
TEST(WrappedFunctions, TheTableOfMendsIsTheDocumentationsAndNamesTestsThereAre) {
  const std::string doc =
      read_text(std::filesystem::path(QV_SOURCE_DIR) / "doc" / "pappl-mends.md");
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(doc);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0 || line.rfind("| Fault", 0) == 0) continue;
    std::vector<std::string> cells;
    for (size_t at = 2, bar; (bar = line.find(" | ", at)) != std::string::npos; at = bar + 3)
      cells.push_back(line.substr(at, bar - at));
    const size_t last = line.rfind(" | ");
    cells.push_back(line.substr(last + 3, line.size() - last - 5));
    rows.push_back(cells);
  }
  const size_t count = std::size(qv::printer_app::pappl_mends);
  ASSERT_EQ(rows.size(), count) << "a row for each mend";
  const std::vector<std::string> wrapped = qv::printer_app::wrapped_functions();
  const std::string sources = test_sources();
  for (size_t i = 0; i < count; ++i) {
    const qv::printer_app::pappl_mend& mend = qv::printer_app::pappl_mends[i];
    SCOPED_TRACE(mend.fault);
    ASSERT_EQ(rows[i].size(), 4u);
    std::set<std::string> functions;
    for (const char* name : mend.functions) {
      if (!name) break;
      functions.insert(name);
    }
    std::set<std::string> named;
    const std::regex quoted("`(\\w+)`");
    for (std::sregex_iterator m(rows[i][1].begin(), rows[i][1].end(), quoted), end; m != end; ++m) {
      const std::string name = (*m)[1];
      if (std::find(wrapped.begin(), wrapped.end(), name) != wrapped.end()) named.insert(name);
    }
    EXPECT_EQ(named, functions) << "the functions of row " << i + 1;
    EXPECT_EQ(rows[i][2], "`" + std::string(mend.test) + "`");
    const std::string fixed = rows[i][3];
    if (*mend.fixed_in)
      EXPECT_EQ(fixed, mend.fixed_in);
    else
      EXPECT_EQ(fixed.rfind("not yet", 0), 0u) << fixed;
    const std::string test = mend.test;
    const size_t dot = test.find('.');
    ASSERT_NE(dot, std::string::npos) << test;
    const std::string suite = test.substr(0, dot), name = test.substr(dot + 1);
    const std::regex gtest("TEST(_F|_P)?\\(" + suite + ", " + name + "\\)");
    EXPECT_TRUE(std::regex_search(sources, gtest) ||
                sources.find("NAME " + test) != std::string::npos)
        << "no test " << test;
  }
}

}  // namespace

// A function of this test program's own, which no library has: as a
// wrapper of a function that a later library no longer has.
extern "C" void qvWrappedButGoneFromTheLibrary() {}

namespace {

// This test program exports its own functions but defines none of the
// libraries': every wrapped name is the library's.
TEST(WrappedFunctions, TheCheckRefusesAWrapperNotInForceOrAFunctionNotThere) {
  const struct {
    const char* name;
    const char* why;
  } rows[] = {
      {"papplDeviceOpen", "papplDeviceOpen is the library's, not the program's"},
      {"qvWrappedButGoneFromTheLibrary",
       "the libraries have no qvWrappedButGoneFromTheLibrary of their own"},
      {"papplNoSuchFunction", "no function papplNoSuchFunction is found"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    char why[256] = "";
    EXPECT_FALSE(qv::printer_app::wrappers_in_force(&row.name, 1, why, sizeof why));
    EXPECT_NE(std::string(why).find(row.why), std::string::npos) << why;
  }
}

// The program linked with its wrappers hidden from the libraries: all of
// them, or one, the last named.
TEST(WrappedFunctions, AProgramWhoseWrappersAreNotInForceRefusesToStart) {
  const struct {
    const char* program;
    std::string named;
  } rows[] = {
      {QV_PRINTER_APP_HIDE_ALL, qv::printer_app::wrapped_functions().front()},
      {QV_PRINTER_APP_HIDE_ONE, "cupsFileWrite"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.program);
    qvtest::temp_dir dir;
    qvtest::run_options o;
    o.program = row.program;
    o.args = {"server", "-o", "private-server=yes"};
    o.env = {"SNAP_COMMON=" + dir.path, "TMPDIR=" + dir.path, "HOME=" + dir.path,
             "PATH=/usr/bin:/bin"};
    o.hang_guard_ms = 30000;
    const qvtest::run_result r = qvtest::run_program(o);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("its mends of PAPPL 1.3 are not in force"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(row.named), std::string::npos) << r.err;
    EXPECT_EQ(qvtest::read_file(dir.file("quivan-printer-app.state")), "");
  }
}

}  // namespace
