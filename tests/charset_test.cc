// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pages/layout.h"
#include "printer/charset.h"
#include "run/run_state.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

std::string to_printer(const std::string& utf8, qv::charset_id family) {
  std::string out(3 * utf8.size() + 1, '\0');
  out.resize(qv::utf8_to_printer(utf8.data(), utf8.size(), family, out.data()));
  return out;
}

TEST(Charset, WritesEachCharacterInTheFamilysSet) {
  struct row {
    const char* name;
    std::string utf8;
    std::string cp437;   // Epson and IBM Proprinter
    std::string roman8;  // HP LaserJet
  } rows[] = {
      {"ASCII and control bytes", std::string("a\tb\r\n\f\x1a\0z", 10),
       std::string("a\tb\r\n\f\x1a\0z", 10), std::string("a\tb\r\n\f\x1a\0z", 10)},
      {"e acute in both", "caf\xc3\xa9", "caf\x82", "caf\xc5"},
      {"i diaeresis in both", "na\xc3\xafve", "na\x8bve", "na\xddve"},
      {"A grave: Roman-8 only", "\xc3\x80", "A", "\xa1"},
      {"box drawing: code page 437 only", "\xe2\x94\x80\xe2\x94\x82", "\xc4\xb3", "-|"},
      {"em dash", "\xe2\x80\x94", "-", "\xf6"},
      {"en dash", "\xe2\x80\x93", "-", "-"},
      {"curly quotes", "\xe2\x80\x9cq\xe2\x80\x9d", "\"q\"", "\"q\""},
      {"ellipsis", "\xe2\x80\xa6", "...", "..."},
      {"arrow", "\xe2\x86\x92", "->", "->"},
      {"w circumflex: the letter alone", "\xc5\xb5", "w", "w"},
      {"Greek alpha: code page 437 only", "\xce\xb1", "\xe0", "?"},
      {"no plain form", "\xe4\xb8\xad", "?", "?"},
      {"byte order mark writes nothing", "\xef\xbb\xbfx", "x", "x"},
      {"lone continuation byte", "a\x80z", "a?z", "a?z"},
      {"truncated sequence, one ? a byte", "\xe2\x82x", "??x", "??x"},
      {"overlong encoding", "\xc0\xaf", "??", "??"},
      {"surrogate", "\xed\xa0\x80", "???", "???"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "????", "????"},
      {"four-byte character", "\xf0\x9f\x98\x80", "?", "?"},
      {"sequence cut by the end", "ok\xe2\x82", "ok??", "ok??"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(visible(to_printer(r.utf8, qv::charset_id::cp437)), visible(r.cp437));
    EXPECT_EQ(visible(to_printer(r.utf8, qv::charset_id::roman8)), visible(r.roman8));
  }
}

TEST(Charset, EachUpperByteStandsForOneCharacter) {
  // Code page 437 gives a character to all 128 upper bytes; Roman-8 to
  // those from 0xA0. No byte may stand for two characters. A character of
  // the set is written as its one byte; every other form is plain ASCII.
  for (qv::charset_id family : {qv::charset_id::cp437, qv::charset_id::roman8}) {
    SCOPED_TRACE(family == qv::charset_id::roman8 ? "Roman-8" : "code page 437");
    const qv::charset_forms* forms = qv::forms_of(family);
    std::vector<int> seen(256, 0);
    for (uint32_t cp = 0x80; cp < qv::form_table_end; ++cp) {
      const uint32_t form = forms->form[cp];
      const int b = static_cast<int>(form & 0xFF);
      if ((form >> 24 & 3) != 1 || b < 0x80) continue;
      EXPECT_EQ(seen[b]++, 0) << "byte " << b << " again for " << cp;
    }
    const int used = static_cast<int>(std::count(seen.begin(), seen.end(), 1));
    EXPECT_EQ(used, family == qv::charset_id::roman8 ? 95 : 128);
  }
}

TEST(Charset, APieceIsNeverCutInsideASequence) {
  struct row {
    std::string bytes;
    size_t whole;
  } rows[] = {
      {"abc", 3},
      {"ab\xc3", 2},
      {"ab\xc3\xa9", 4},
      {"a\xe2\x80", 1},
      {"a\xe2\x80\x94", 4},
      {"\xf0\x9f\x98", 0},
      {"a\x80", 2},       // a stray continuation byte is no open sequence
      {"a\xc0", 2},       // nor is a byte that never starts one
      {"a\xed\xa0", 3},   // a surrogate is bad already, not open
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(visible(r.bytes));
    EXPECT_EQ(qv::utf8_whole_prefix(r.bytes.data(), r.bytes.size()), r.whole);
  }
}

TEST(Charset, ConvertsOneCharacterAsWholeTextIsConverted) {
  // Every character up to U+FFFF and some beyond, each alone: its
  // sequence is taken whole and written as utf8_to_printer writes it.
  std::vector<std::string> characters;
  for (uint32_t cp = 0x80; cp < 0x110000; cp += cp < 0x10000 ? 1 : 97) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    std::string s;
    if (cp < 0x800) {
      s = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      s = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      s = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
           static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    characters.push_back(s);
  }
  // Broken sequences and sequences cut by the end: one byte taken, "?".
  const std::string broken[] = {"\x80",         "\xbf",         "\xc0\xaf",         "\xc1\xbf",
                                "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5\x80",
                                "\xff",         "\xc3",         "\xe2\x82",         "\xf0\x9f\x98",
                                "\xc3\x41"};
  for (qv::charset_id family : {qv::charset_id::cp437, qv::charset_id::roman8}) {
    SCOPED_TRACE(family == qv::charset_id::roman8 ? "Roman-8" : "code page 437");
    const qv::charset_forms* forms = qv::forms_of(family);
    char out[4];
    for (const std::string& s : characters) {
      const qv::char_converted c = qv::utf8_char_to_set(s.data(), s.data() + s.size(), forms, out);
      ASSERT_EQ(c.taken, s.size()) << visible(s);
      ASSERT_EQ(visible(std::string(out, c.written)), visible(to_printer(s, family)));
      // No form is longer than one and a half times its sequence: a short
      // line converted stays short enough for its TABs.
      ASSERT_LE(c.written, qv::utf8_growth_limit(c.taken)) << visible(s);
    }
    for (const std::string& s : broken) {
      const qv::char_converted c = qv::utf8_char_to_set(s.data(), s.data() + s.size(), forms, out);
      EXPECT_EQ(c.taken, 1u) << visible(s);
      EXPECT_EQ(std::string(out, c.written), "?") << visible(s);
    }
  }
}

TEST(Charset, CleansTextForTheConsoleCountingCharacters) {
  const std::string name = "caf\xc3\xa9\xff.txt";
  std::string out(3 * name.size() + 1, '\0');
  size_t characters = 0;
  out.resize(qv::utf8_clean(name.data(), name.size(), out.data(), &characters));
  EXPECT_EQ(out, "caf\xc3\xa9?.txt");
  EXPECT_EQ(characters, 9u);
}

TEST(Charset, TheSettingNamesUtf8) {
  EXPECT_EQ(qv::read_input_setting(nullptr), qv::input_encoding::bytes);
  EXPECT_EQ(qv::read_input_setting(""), qv::input_encoding::bytes);
  EXPECT_EQ(qv::read_input_setting("latin1"), qv::input_encoding::bytes);
  EXPECT_EQ(qv::read_input_setting("utf-8"), qv::input_encoding::utf8);
  EXPECT_EQ(qv::read_input_setting("UTF-8"), qv::input_encoding::utf8);
}

}  // namespace
