// SPDX-License-Identifier: Apache-2.0
// The formatter's UTF-8 pages on a printer whose panel chose the italic
// table, where 0x80-0x9F are control codes: PrinterToPDF's -i stands for
// it, -8 for a printer that prints every byte above 127 from code page 437.
// With the set selected by the stream both print the same sheets, "café
// naïve Æsir" on them; without it the first prints "caf na" and feeds to a
// vertical tab (0x8B). Skipped unless PRINTERTOPDF and PRINTERTOPDF_FONT
// name the emulator and its font (as the validators script makes them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "spooled_stream.h"
#include "support.h"

namespace qv::preview::testing {
namespace {

// The spool file the built formatter writes for the text as UTF-8.
std::string utf8_stream(const char* printer, const std::string& text) {
  scratch_dir dir;
  write_file(dir.file("menu.txt"), text);
  return spooled_stream(dir, {"menu.txt"},
                        {std::string("QV_PRINTER=") + printer, "QV_INPUT=utf-8"});
}

// Every sheet PrinterToPDF prints of `stream` with `mode` (-i or -8), as
// PNG bytes at 90 dpi.
std::vector<std::string> sheets(const std::string& stream, const char* mode, bool ibm) {
  scratch_dir dir;
  write_file(dir.file("stream.prn"), stream);
  std::vector<std::string> args{file_named_by("PRINTERTOPDF"),
                                "-o",
                                dir.file("p2p"),
                                "-f",
                                file_named_by("PRINTERTOPDF_FONT"),
                                "-9",
                                mode};
  if (ibm) args.push_back("-I");
  for (const char* a : {"-q", "-p", "215.91,279.42", "-m", "0,12.7,0,0"}) args.push_back(a);
  args.push_back(dir.file("stream.prn"));
  const process_result r = run_process(args, {}, dir.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> out;
  for (int page = 1; file_exists(dir.file("p2p/pdf/page" + std::to_string(page) + ".pdf"));
       ++page) {
    const std::string pdf = dir.file("p2p/pdf/page" + std::to_string(page) + ".pdf");
    const process_result png = run_process(
        {"/usr/bin/pdftoppm", "-r", "90", "-gray", "-png", "-singlefile", pdf, dir.file("sheet")},
        {}, dir.path);
    EXPECT_EQ(png.exit_code, 0) << png.err;
    out.push_back(read_file(dir.file("sheet.png")));
  }
  return out;
}

TEST(CharsetValidator, AnItalicTablePrinterPrintsTheConvertedText) {
  if (!file_named_by("PRINTERTOPDF") || !file_named_by("PRINTERTOPDF_FONT") ||
      !file_exists("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "PRINTERTOPDF, PRINTERTOPDF_FONT or pdftoppm missing";
  if (!file_exists(QV_FORMATTER_BINARY)) GTEST_SKIP() << "the formatter is not built";
  for (const auto& [printer, ibm, select] :
       {std::tuple{"EPSON", false, std::string("\x1bt\x01\x1b") + "6"},
        std::tuple{"PROPRINTER", true, std::string("\x1b") + "6"}}) {
    SCOPED_TRACE(printer);
    const std::string stream = utf8_stream(printer, "caf\xc3\xa9 na\xc3\xafve \xc3\x86sir\n");
    ASSERT_NE(stream.find(select + "\x82"), std::string::npos);
    const std::vector<std::string> italic = sheets(stream, "-i", ibm);
    const std::vector<std::string> eight_bit = sheets(stream, "-8", ibm);
    ASSERT_EQ(italic.size(), eight_bit.size());
    for (std::size_t i = 0; i < italic.size(); ++i)
      EXPECT_TRUE(italic[i] == eight_bit[i]) << "sheet " << i + 1 << " differs";
    // The same stream without the selection is what the check catches.
    std::string unselected = stream;
    unselected.erase(unselected.find(select), select.size());
    EXPECT_FALSE(sheets(unselected, "-i", ibm) == eight_bit);
  }
}

}  // namespace
}  // namespace qv::preview::testing
