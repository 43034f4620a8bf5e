// SPDX-License-Identifier: Apache-2.0
// The CUPS drivers' PPD files and the printer application's family records
// describe the same printers: the command sets a printer reports in its
// IEEE 1284 device ID, and the paper it is loaded with by default.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "printer/family.h"
#include "support/run_binary.h"

namespace {

// The value of a PPD's main keyword (`*Keyword: value`), quotes dropped.
std::string ppd_value(const std::string& ppd, const std::string& keyword) {
  const std::string key = "\n*" + keyword + ":";
  const size_t at = ppd.find(key);
  if (at == std::string::npos) return "";
  std::string value = ppd.substr(at + key.size(), ppd.find('\n', at + 1) - at - key.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '"')) value.erase(0, 1);
  while (!value.empty() && (value.back() == '"' || value.back() == '\r')) value.pop_back();
  return value;
}

// The CMD: field of a device ID, "" when it has none.
std::string command_field(const std::string& device_id) {
  const size_t at = device_id.find("CMD:");
  if (at == std::string::npos) return "";
  return device_id.substr(at + 4, device_id.find(';', at) - at - 4);
}

// A PWG media name's size in points ("na_letter_8.5x11in" is 612 x 792);
// false when it gives none in inches.
bool pwg_size_points(const std::string& name, int* width, int* length) {
  const size_t last = name.rfind('_');
  double w = 0, l = 0;
  char unit[8] = "";
  if (last == std::string::npos ||
      std::sscanf(name.c_str() + last + 1, "%lfx%lf%7s", &w, &l, unit) != 3 ||
      std::string(unit) != "in")
    return false;
  *width = static_cast<int>(w * 72 + 0.5);
  *length = static_cast<int>(l * 72 + 0.5);
  return true;
}

TEST(PpdFamilyAgreement, CommandSetsAndDefaultPaper) {
  for (const qv::printer_family& family : qv::families) {
    SCOPED_TRACE(family.name);
    const std::string ppd =
        qvtest::read_file(std::string(QV_PPD_DIR) + "/quivan-" + family.name + ".ppd");
    ASSERT_FALSE(ppd.empty());
    EXPECT_EQ(command_field(ppd_value(ppd, "1284DeviceID")), command_field(family.device_id));

    // The default page size of the PPD, in points, is the size of the
    // paper the application's driver is loaded with.
    int width = 0, length = 0;
    ASSERT_TRUE(pwg_size_points(family.default_media, &width, &length)) << family.default_media;
    const std::string size = ppd_value(ppd, "DefaultPageSize");
    const std::string entry = "\n*PaperDimension " + size + "/";
    const size_t at = ppd.find(entry);
    ASSERT_NE(at, std::string::npos) << size;
    const std::string dimension = ppd.substr(at, ppd.find('\n', at + 1) - at);
    EXPECT_NE(dimension.find('"' + std::to_string(width) + ' ' + std::to_string(length) + '"'),
              std::string::npos)
        << dimension;
  }
}

}  // namespace
