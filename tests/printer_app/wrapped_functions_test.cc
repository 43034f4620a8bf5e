// SPDX-License-Identifier: Apache-2.0
// The start check of the program's wrappers of PAPPL 1.3: it names every
// wrapper the program has, and a program whose wrappers are not in force
// does not start.
#include "printer_app/pappl_mends/wrapped_functions.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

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
  const std::set<std::string> table(
      qv::printer_app::wrapped_functions,
      qv::printer_app::wrapped_functions + qv::printer_app::wrapped_function_count);
  EXPECT_EQ(table.size(), qv::printer_app::wrapped_function_count) << "a name twice";
  EXPECT_EQ(program_wrappers(QV_PRINTER_APP), table);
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
    const char* named;
  } rows[] = {
      {QV_PRINTER_APP_HIDE_ALL, "papplDeviceOpen"},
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
