// SPDX-License-Identifier: Apache-2.0
// A UTF-8 file printed in the printer's own set previews with its letters.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/run_binary.h"

namespace {

TEST(Utf8Preview, LettersComeBackFromBothSets) {
  const std::string binary = QV_BINARY;
  const std::string preview = binary.substr(0, binary.rfind('/')) + "/quivan-preview";
  struct stat st;
  if (stat(preview.c_str(), &st) != 0) GTEST_SKIP() << "no preview program built";
  if (stat("/usr/bin/pdftotext", &st) != 0) GTEST_SKIP() << "no pdftotext";
  for (const char* family : {"epson", "hp"}) {
    SCOPED_TRACE(family);
    qvtest::temp_dir dir;
    qvtest::write_file(dir.file("u.txt"), "Caf\xc3\xa9 na\xc3\xafve Stra\xc3\x9f" "e\n");
    qvtest::write_file(dir.file("prn.out"), "");
    qvtest::run_options print;
    print.cwd = dir.path;
    print.args = {"u.txt"};
    print.env = {"QV_INPUT=utf-8", std::string("QV_PRINTER=") + family, "QV_PRN=prn.out",
                 "TZ=UTC", "SOURCE_DATE_EPOCH=0"};
    ASSERT_EQ(qvtest::run_program(print).exit_code, 0);
    qvtest::run_options show = print;
    show.program = preview;
    show.args = {"-o", "u.pdf", "prn.out"};
    ASSERT_EQ(qvtest::run_program(show).exit_code, 0);
    qvtest::run_options text = print;
    text.program = "/usr/bin/pdftotext";
    text.args = {"u.pdf", "-"};
    const std::string got = qvtest::run_program(text).out;
    EXPECT_NE(got.find("Caf\xc3\xa9 na\xc3\xafve Stra\xc3\x9f" "e"), std::string::npos) << got;
  }
}

}  // namespace
