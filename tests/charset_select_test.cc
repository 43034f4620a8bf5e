// SPDX-License-Identifier: Apache-2.0
// UTF-8 text is converted into the printer's one-byte set, and the stream
// selects that set once a run, right before the first converted byte above
// 127: a printer whose panel chose another table (the Epson's italic one)
// or takes 0x80-0x9F as control codes prints the text as it was converted.
// Byte mode writes the file's bytes and no selection; the LaserJet's set-up
// already selects Roman-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/file_pages.h"
#include "support/memory_job.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

const std::string epson_select =
    "\x1bt\x01\x1b"
    "6";  // ESC t 1 (graphics table), ESC 6 (0x80-0x9F printable)
const std::string ibm_select =
    "\x1b"
    "6";  // ESC 6, character set 2

size_t count_of(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// The offset of the stream's first byte above 127, or npos.
size_t first_upper(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return i;
  }
  return std::string::npos;
}

class CharsetSelect : public qvtest::scripted_run {
 protected:
  // Prints the files one after the other in one run, read as `encoding`.
  std::string print(qv::family_id family, qv::input_encoding encoding,
                    const std::vector<std::pair<std::string, std::string>>& files, int lines = 20) {
    start_pages(family, lines, "2");
    rs->file.encoding = encoding;
    for (const auto& [name, bytes] : files) {
      qv::scripted_file f;
      f.bytes = bytes;
      os.files[name] = f;
      std::strcpy(rs->file.file_name, name.c_str());
      qv::print_file(*rs->svc, &rs->file);
    }
    return printed();
  }
};

TEST_F(CharsetSelect, OnceARunRightBeforeTheFirstConvertedByteAbove127) {
  const std::string menu = "Menu\n\tcaf\xc3\xa9 na\xc3\xafve \xc3\x86sir\n";
  // Lines enough for several pages, each with characters beyond ASCII.
  std::string pages;
  for (int i = 0; i < 70; ++i) pages += "ligne " + std::to_string(i) + " \xc3\xa9t\xc3\xa9\n";
  struct row {
    const char* name;
    qv::family_id family;
    std::vector<std::pair<std::string, std::string>> files;
    std::string select;  // "" for none
    std::string before;  // the converted text the selection stands right before
  };
  const row rows[] = {
      {"Epson, in the text",
       qv::family_id::epson,
       {{"MENU.TXT", menu}},
       epson_select,
       "\x82 na\x8bve \x92sir\r\n"},
      {"Proprinter, in the text",
       qv::family_id::ibm,
       {{"MENU.TXT", menu}},
       ibm_select,
       "\x82 na\x8bve \x92sir\r\n"},
      {"the LaserJet's set-up selects Roman-8", qv::family_id::hp, {{"MENU.TXT", menu}}, "", ""},
      {"once over pages and files",
       qv::family_id::epson,
       {{"A.TXT", "plain text\n"}, {"B.TXT", pages}, {"C.TXT", menu}},
       epson_select,
       "\x82t\x82\r\n"},
      {"a name above 127: before the first page that shows it",
       qv::family_id::ibm,
       {{"CAF\xc3\x89.TXT", "plain\n"}},
       ibm_select,
       ""},
      {"ASCII text selects nothing", qv::family_id::epson, {{"A.TXT", "plain\ttext\n"}}, "", ""},
      {"characters converted to ASCII select nothing",
       qv::family_id::epson,
       {{"A.TXT", "dash \xe2\x80\x94 dots \xe2\x80\xa6 mark \xef\xbb\xbf\n"}},
       "",
       ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string out = print(r.family, qv::input_encoding::utf8, r.files);
    const std::string select = r.select.empty() ? epson_select : r.select;
    EXPECT_EQ(count_of(out, select), r.select.empty() ? 0u : 1u) << visible(out);
    if (r.select.empty()) continue;
    const size_t at = out.find(r.select);
    if (!r.before.empty()) {
      // The first byte above 127 comes right after it, and none before it.
      EXPECT_EQ(first_upper(out), at + r.select.size()) << visible(out);
      EXPECT_EQ(out.compare(at + r.select.size(), r.before.size(), r.before), 0)
          << visible(out.substr(at, 40));
    } else {
      // The shown name: first of all, before the page's header, which
      // shows the name in the set.
      EXPECT_EQ(at, 0u) << visible(out);
      EXPECT_LT(at + r.select.size(), first_upper(out));
      EXPECT_NE(out.find("CAF\x90.TXT"), std::string::npos) << visible(out);
    }
  }
}

TEST_F(CharsetSelect, ByteModeWritesTheFilesBytesAlone) {
  const std::string latin1 = "caf\xe9 na\xefve \xc6sir\n";
  for (const qv::family_id family : {qv::family_id::epson, qv::family_id::ibm}) {
    SCOPED_TRACE(static_cast<int>(family));
    const std::string out = print(family, qv::input_encoding::bytes, {{"L.TXT", latin1}});
    EXPECT_NE(out.find("caf\xe9 na\xefve \xc6sir\r\n"), std::string::npos) << visible(out);
    EXPECT_EQ(count_of(out,
                       "\x1b"
                       "6"),
              0u);
    EXPECT_EQ(count_of(out, "\x1bt"), 0u);
  }
}

// The print systems' text jobs (the CUPS filter's, the printer
// application's) run the same pages.
TEST(CharsetSelectJob, ATextJobSelectsTheSetItWasConvertedInto) {
  const qv::clock_reading when{2026, 12, 22, 16, 21, 5};
  struct row {
    const char* family;
    std::string select;
  };
  for (const row& r : {row{"epson", epson_select}, row{"ibm", ibm_select}}) {
    SCOPED_TRACE(r.family);
    const std::string out =
        qvtest::job_stream(qvtest::job_request_for(r.family, 60, 0, qv::input_encoding::utf8, 2,
                                                   "menu.txt", when, when),
                           "caf\xc3\xa9 na\xc3\xafve \xc3\x86sir\n");
    // Once for the job, both copies included.
    EXPECT_EQ(count_of(out, r.select), 1u) << visible(out);
    EXPECT_EQ(count_of(out, r.select + "\x82 na\x8bve \x92sir"), 1u) << visible(out);
    EXPECT_EQ(count_of(out, "\x82 na\x8bve \x92sir"), 2u);
  }
}

}  // namespace
