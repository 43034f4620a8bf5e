// SPDX-License-Identifier: Apache-2.0
// Documents sent without a type are told apart by their first bytes: text
// goes through the text filter, anything with printer commands or binary
// bytes to the printer as it is.
#include <gtest/gtest.h>

#include <string>

#include "printer_app/system/system.h"

namespace {

TEST(TextTyping, FirstBytesDecideTextOrRaw) {
  const struct {
    const char* name;
    std::string header;
    bool text;
  } rows[] = {
      {"plain lines", "Dear reader,\r\n\tindented\n", true},
      {"form feed and backspace", "page one\fa\bb\n", true},
      {"UTF-8",
       "caf\xc3\xa9 \xe2\x80\x93 Stra\xc3\x9f"
       "e\n",
       true},
      {"DOS file ending in SUB", "last line\r\n\x1a", true},
      {"ESC/P reset", "\x1b@text", false},
      {"PCL reset",
       "\x1b"
       "E\x1b&l0O",
       false},
      {"a NUL byte", std::string("ab\0cd", 5), false},
      {"DEL", "a\x7f", false},
      {"nothing", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const char* type = qv::printer_app::text_type(
        reinterpret_cast<const unsigned char*>(row.header.data()), row.header.size(), nullptr);
    if (row.text) {
      ASSERT_NE(type, nullptr);
      EXPECT_STREQ(type, "text/plain");
    } else {
      EXPECT_EQ(type, nullptr);
    }
  }
}

}  // namespace
