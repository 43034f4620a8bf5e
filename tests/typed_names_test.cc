// SPDX-License-Identifier: Apache-2.0
// The names of files and control files reach the platform twice: upper-cased,
// as the console and the page headers show them, and as the user typed them,
// so that the host can try that spelling first.
#include <string>
#include <utility>
#include <vector>

#include "run/outcome.h"
#include "support/scripted_run.h"

namespace {

using lookup = std::pair<std::string, std::string>;

class TypedNames : public qvtest::scripted_run {};

TEST_F(TypedNames, EveryLookupCarriesTheSpellingAsTyped) {
  os.env = {{"QV_SPOOL", "OUT/"}, {"QV_DPRINT", "LP"}};
  os.vectors[0x28] = 0x1000;
  os.vectors[0x2F] = 0x2000;
  os.files["NOTES.TXT"].bytes = "n\n";
  os.files["LISTS\\WEEK.LST"].bytes = "Sub\\File.c\nMISSING.doc\n";
  os.files["SUB\\FILE.C"].bytes = "c\n";
  EXPECT_EQ(run({"Notes.txt", "@Lists\\Week.lst"}), qv::exit_input_failed) << "MISSING.DOC";
  const std::vector<lookup> expected = {
      {"NOTES.TXT", "Notes.txt"},
      {"NOTES.TXT", "Notes.txt"},              // open, then the search
      {"LISTS\\WEEK.LST", "Lists\\Week.lst"},  // the control file
      {"SUB\\FILE.C", "Sub\\File.c"},
      {"SUB\\FILE.C", "Sub\\File.c"},
      {"MISSING.DOC", "MISSING.doc"},
  };
  EXPECT_EQ(os.lookups, expected);
  EXPECT_NE(os.console.find(" NOTES.TXT "), std::string::npos) << os.console;
  EXPECT_NE(os.console.find(">> SUB\\FILE.C "), std::string::npos) << os.console;
  EXPECT_NE(os.created["OUT/12221621.SPL"].find("SUB\\FILE.C"), std::string::npos)
      << "the header shows the upper-cased name";
}

}  // namespace
