// SPDX-License-Identifier: Apache-2.0
// The file print job against a plain byte-at-a-time rendering of its rules
// (support/reference_line_path.h), on random files read as bytes and as
// UTF-8: the printer bytes and the console bytes must be the same.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pages/file_pages.h"
#include "pages/layout.h"
#include "printer/profiles.h"
#include "support/reference_line_path.h"
#include "support/scripted_run.h"

namespace {

using qvtest::reference_job;
using qvtest::setup_of;
using qvtest::visible;

// What a random file holds.
enum class content { ascii, bytes, utf8 };

// Random files: each byte or character drawn from a class, with weights
// chosen per file.
class file_maker {
 public:
  explicit file_maker(uint32_t seed) : rng_(seed) {}

  std::string make(size_t length, content kind = content::bytes) {
    // text, TAB, CR, LF, FF, SUB, NUL, ESC, BS, VT, upper bytes; for UTF-8:
    // two-, three- and four-byte characters, broken sequences, any
    // character below U+3000
    constexpr int classes = 16;
    double weights[classes];
    const int shape = pick(8);
    for (int c = 0; c < classes; ++c) weights[c] = pick_of({0.0, 0.2, 1.0, 4.0});
    weights[0] = pick_of({20.0, 60.0, 200.0});
    weights[3] = pick_of({0.05, 1.0, 6.0, 30.0});  // line length
    if (shape == 0) {                              // lines of TABs that reach the expansion limit
      weights[0] = 20;
      weights[1] = 80;
      weights[3] = 0.02;
      weights[5] = weights[6] = 0.01;
    } else if (shape == 1) {  // DOS text: CR LF line ends, a SUB at the end
      weights[2] = 0;
    } else if (shape == 3 && kind == content::utf8) {  // mostly characters beyond ASCII
      weights[11] = weights[15] = 100;
    } else if (shape == 4) {  // a TAB every few bytes, among the other kinds
      weights[1] = weights[0] / 4;
    }
    if (kind != content::bytes) weights[10] = 0;
    if (kind != content::utf8) std::fill(weights + 11, weights + classes, 0.0);
    std::discrete_distribution<int> byte_class(weights, weights + classes);
    std::string bytes;
    while (bytes.size() < length) {
      if (shape == 2) {
        // A line whose end, or whose expansion's end, falls near the end
        // of a 999-byte piece: TABs first, random bytes, a line end; in
        // UTF-8 now and then a character across the 999th byte.
        const std::string end = pick_of<const char*>({"", "\n", "\r\n", "\r", "\r\r\n"});
        const size_t tabs = pick_of<size_t>({0, 0, 284, 285, 286, 287});
        const size_t size = pick_of<size_t>({997, 998, 999, 1000, 1001, 1998}) + pick(3) - 1;
        std::string line(tabs, '\t');
        const size_t straddle = kind == content::utf8 && pick(2) ? 996 + pick(3) : 0;
        while (line.size() + end.size() < size) {
          if (straddle && line.size() == straddle) {
            line += draw(11 + pick(5));
            continue;
          }
          const std::string b = draw(byte_class(rng_));
          if (straddle && line.size() < straddle && line.size() + b.size() > straddle) continue;
          line += b == "\n" ? "x" : b;
        }
        bytes += line + end;
      } else {
        const std::string b = draw(byte_class(rng_));
        bytes += shape == 1 && b == "\n" ? "\r\n" : b;
      }
    }
    if (shape == 1) bytes += '\x1a';
    return bytes;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <typename T>
  T pick_of(std::initializer_list<T> values) {
    return values.begin()[pick(static_cast<int>(values.size()))];
  }

 private:
  static std::string encode(uint32_t cp) {
    std::string s;
    if (cp < 0x800) {
      s += static_cast<char>(0xC0 | cp >> 6);
    } else {
      s += static_cast<char>(0xE0 | cp >> 12);
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
  }

  std::string draw(int byte_class) {
    static const char fixed[] = {0, '\t', '\r', '\n', '\f', '\x1a', '\0', '\x1b', '\b', '\v'};
    // In both sets, in one, in neither with a plain form of one to three
    // bytes, in neither without one; a plain form of two bytes.
    static const char* const two[] = {"\xc3\xa9", "\xc3\x80", "\xc2\xa9", "\xc5\xb5",
                                      "\xce\xb1", "\xd0\x96", "\xc2\xbd", "\xc3\x9f",
                                      "\xc6\x92", "\xc2\xa0", "\xc5\x93", "\xc3\xbe"};
    // Dash, ellipsis, box drawing, byte order mark, zero-width space,
    // no form at all, euro sign, a three-byte plain form, a curly quote, a
    // Vietnamese letter, an ideographic full stop.
    static const char* const three[] = {"\xe2\x80\x94", "\xe2\x80\xa6", "\xe2\x94\x80",
                                        "\xef\xbb\xbf", "\xe2\x80\x8b", "\xe4\xb8\xad",
                                        "\xe2\x82\xac", "\xe2\x86\x94", "\xe2\x80\x9c",
                                        "\xe1\xba\xbf", "\xe3\x80\x82"};
    static const char* const four[] = {"\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80"};
    // Cut short, a lone continuation byte, overlong, a surrogate, beyond
    // U+10FFFF, bytes that never start a sequence.
    static const char* const broken[] = {
        "\xc3",         "\xe2\x82",     "\xf0\x9f\x98",     "\x80", "\xbf", "\xc0\xaf",
        "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5", "\xff", "\xc1"};
    switch (byte_class) {
      case 0:
        return std::string(1, static_cast<char>(' ' + pick(95)));
      case 10:
        return std::string(1, static_cast<char>(0x80 + pick(128)));
      case 11:
        return two[pick(std::size(two))];
      case 12:
        return three[pick(std::size(three))];
      case 13:
        return four[pick(std::size(four))];
      case 14:
        return broken[pick(std::size(broken))];
      case 15: {
        const uint32_t cp = 0x80 + static_cast<uint32_t>(pick(0x4000 - 0x80));
        return cp >= 0xD800 && cp < 0xE000 ? "?" : encode(cp);
      }
      default:
        return std::string(1, fixed[byte_class]);
    }
  }

  std::mt19937 rng_;
};

// Every way of converting UTF-8, narrowest first.
constexpr qv::utf8_block every_way[] = {qv::utf8_block::character, qv::utf8_block::sixteen,
                                        qv::utf8_block::thirty_two, qv::utf8_block::sixty_four};

// Reads of at most read_limit bytes, as from a pipe, when it is not 0.
size_t read_limit = 0;
int reads = 0;
long (*scripted_read)(void*, int, void*, size_t) = nullptr;
long short_read(void* ctx, int handle, void* buf, size_t n) {
  ++reads;
  return scripted_read(ctx, handle, buf, read_limit && n > read_limit ? read_limit : n);
}

// Where two byte strings first differ, shown readably.
std::string difference(const std::string& expected, const std::string& actual) {
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  const size_t from = i > 40 ? i - 40 : 0;
  return "first difference at byte " + std::to_string(i) + " of " +
         std::to_string(expected.size()) + " / " + std::to_string(actual.size()) +
         "\n expected: " + visible(expected.substr(from, 100)) +
         "\n actual:   " + visible(actual.substr(from, 100));
}

class LinePathDifferential : public qvtest::scripted_run {
 protected:
  void SetUp() override {
    scripted_run::SetUp();
    chunked_ = *os.record();
    scripted_read = chunked_.read;
    chunked_.read = short_read;
  }
  // The run reads through chunked_, which hands out short reads.
  const qv::services& platform() override { return chunked_; }
  void TearDown() override {
    read_limit = 0;
    scripted_run::TearDown();
  }

  // A fresh run set up for `family` with `lines` lines a page and QV_OFFSET.
  void start(qv::family_id family, int lines, const std::string& offset) {
    qv::reset_run_state(rs.get());
    os.calls.clear();
    start_pages(family, lines, offset.c_str());
  }

  // A fresh run of random settings: family, lines a page, margin, console,
  // reads; returns them for the trace.
  std::string start_random(file_maker& maker) {
    const qv::family_id families[] = {qv::family_id::epson, qv::family_id::hp, qv::family_id::ibm};
    const qv::family_id family = families[maker.pick(3)];
    const int lines = maker.pick(4) == 0 ? 75 : 8 + maker.pick(25);
    const int offset_pick = maker.pick(12);
    const std::string offset = offset_pick == 0   ? "0"
                               : offset_pick == 1 ? "-" + std::to_string(1 + maker.pick(40))
                               : offset_pick == 2 ? std::to_string(60 + maker.pick(300))
                                                  : std::to_string(maker.pick(20));
    os.terminal = maker.pick(4) == 0;
    read_limit = maker.pick(5) == 0 ? static_cast<size_t>(1 + maker.pick(1500)) : 0;
    start(family, lines, offset);
    return "family " + std::string(qv::family_of(family).name) + ", " + std::to_string(lines) +
           " lines, QV_OFFSET " + offset + (os.terminal ? ", terminal" : "") + ", reads of " +
           std::to_string(read_limit);
  }

  // A random file as F.TXT or G.TXT, its stamp random, its directory size
  // now and then smaller than the file (more than 100 percent). Returns the
  // size the directory gives.
  int64_t add_file(file_maker& maker, const std::string& name, content kind) {
    const size_t length = maker.pick(30) == 0 ? 65000 + static_cast<size_t>(maker.pick(80000))
                                              : static_cast<size_t>(maker.pick(4000));
    qv::scripted_file file;
    file.bytes = maker.make(length, kind);
    file.entry.time_word =
        static_cast<uint16_t>(maker.pick(24) << 11 | maker.pick(60) << 5 | maker.pick(30));
    file.entry.date_word = static_cast<uint16_t>((maker.pick(40) << 9) | (1 << 5) | 1);
    if (maker.pick(10) == 0) file.entry.size = 1 + maker.pick(5);
    os.files[name] = file;
    return file.entry.size ? file.entry.size : static_cast<int64_t>(file.bytes.size());
  }

  void print(const std::string& name) {
    std::strcpy(rs->file.file_name, name.c_str());
    qv::print_file(*rs->svc, &rs->file);
  }

  // Prints `text` as the UTF-8 file F.TXT, converted in blocks of `way`,
  // and checks the printer's and the console's bytes against the rules.
  void print_utf8_as_the_rules_do(const std::string& text, qv::utf8_block way) {
    rs->layout.utf8_blocks = way;
    rs->file.encoding = qv::input_encoding::utf8;
    qv::scripted_file file;
    file.bytes = text;
    os.files["F.TXT"] = file;
    print("F.TXT");
    reference_job expected;
    expected.print(text, static_cast<int64_t>(text.size()), setup_of(*rs), os.terminal, true);
    const std::string destination = printed();
    ASSERT_TRUE(destination == expected.destination)
        << difference(expected.destination, destination);
    const std::string console = shown();
    ASSERT_TRUE(console == expected.console) << difference(expected.console, console);
  }

  qv::services chunked_{};
};

TEST_F(LinePathDifferential, PrintsRandomFilesAsTheByteRulesDo) {
  file_maker maker(20261222);
  qvtest::reached all[2];
  // UTF-8 every second run, converted in turn in each width of blocks the
  // processor has and a character at a time.
  std::vector<qv::utf8_block> ways;
  for (const qv::utf8_block way : every_way) {
    if (way <= qv::widest_utf8_block()) ways.push_back(way);
  }
  for (int run = 0; run < 3000; ++run) {
    const bool utf8 = run % 2 == 1;
    const std::string settings = start_random(maker);
    rs->layout.utf8_blocks = ways[static_cast<size_t>(run / 2) % ways.size()];
    const std::string way = rs->layout.utf8_blocks == qv::utf8_block::character
                                ? " a character at a time"
                                : " in blocks of " +
                                      std::to_string(static_cast<int>(rs->layout.utf8_blocks)) +
                                      " bytes";
    SCOPED_TRACE("run " + std::to_string(run) + (utf8 ? ", UTF-8" + way : "") + ": " + settings);
    rs->file.encoding = utf8 ? qv::input_encoding::utf8 : qv::input_encoding::bytes;

    reference_job expected;
    const int files = 1 + maker.pick(2);
    for (int f = 0; f < files; ++f) {
      const std::string name = f == 0 ? "F.TXT" : "G.TXT";
      const int64_t size = add_file(maker, name, utf8 ? content::utf8 : content::bytes);
      print(name);
      expected.print(os.files[name].bytes, size, setup_of(*rs), os.terminal, utf8);
    }
    const std::string destination = printed();
    const std::string console = shown();
    ASSERT_TRUE(destination == expected.destination)
        << difference(expected.destination, destination);
    ASSERT_TRUE(console == expected.console) << difference(expected.console, console);
    qvtest::reached& r = all[utf8];
    r.limit |= expected.seen.limit;
    r.piece |= expected.seen.piece;
    r.cut |= expected.seen.cut;
    r.nul |= expected.seen.nul;
    r.sub |= expected.seen.sub;
    r.ff_break |= expected.seen.ff_break;
  }
  // The random files reach every rule that cuts or breaks, in both modes.
  for (const qvtest::reached& r : all) {
    EXPECT_TRUE(r.limit);
    EXPECT_TRUE(r.piece);
    EXPECT_TRUE(r.nul);
    EXPECT_TRUE(r.sub);
    EXPECT_TRUE(r.ff_break);
  }
  EXPECT_TRUE(all[1].cut);
}

TEST_F(LinePathDifferential, ConvertsACharacterAtEveryPlaceInABlockAlike) {
  // Each kind of character that a block takes whole, takes with a form of
  // two or three bytes, or ends at, behind 0 to 130 bytes of letters, so
  // that it stands at every place of a block of sixteen, thirty-two or
  // sixty-four bytes and across the end of one.
  const char* const characters[] = {"\xe2\x80\x9c", "\xe2\x80\xa6", "\xc5\x93",     "\xc3\xa9",
                                    "\xe2\x80\x8b", "\xe2\x82\xac", "\xc3\xbd",     "\xc3",
                                    "\xe2\x80",     "\xc2\xab",     "\xce\xb1",     "\xc2\xbd",
                                    "\xe2\x86\x94", "\xe2\xb2\x8b", "\xe0\xa4\x85", "\xe1\xba\xbf",
                                    "\xe3\x80\x82"};
  std::string text;
  for (const char* c : characters) {
    for (int k = 0; k <= 130; ++k) {
      std::string letters = k % 2 ? "a" : "";
      for (int i = 0; i < k / 2; ++i) letters += i % 5 == 4 ? "ou" : "\xc3\xbc";
      text += letters + c + "\xc3\xa8\xc3\xa7 d\xc3\xa9j\xc3\xa0 vu \xe2\x80\x94 fin\n";
    }
  }
  for (const qv::utf8_block way : every_way) {
    if (way > qv::widest_utf8_block()) continue;
    SCOPED_TRACE("blocks of " + std::to_string(static_cast<int>(way)) + " bytes");
    start(qv::family_id::epson, 75, "5");
    ASSERT_NO_FATAL_FAILURE(print_utf8_as_the_rules_do(text, way));
  }
}

TEST_F(LinePathDifferential, LaysOutStretchesOfShortLinesAlike) {
  // UTF-8 lines converted a stretch at a time: lines of TABs and of
  // characters whose form is longest ("(c)" for two bytes) on both sides of
  // the longest line taken so, accented prose and plain text in turn, so
  // that stretches begin and end, NUL, CR and FF in short lines, lines cut
  // by reads and stretches, and a SUB at a line's start among prose.
  std::string text;
  for (size_t length = 240; length <= 260; ++length) {
    text += std::string(length - 1, '\t') + "\n";
    std::string line = "\t";
    while (line.size() + 2 < length) line += "\xc2\xa9";
    text += line.substr(0, length - 1) + "\n";
  }
  const std::string prose =
      "L\xc3\xa0 o\xc3\xb9 l\xe2\x80\x99\xc5\x93il s\xe2\x80\x99\xc3\xa9tend\n";
  for (int paragraph = 0; paragraph < 40; ++paragraph) {
    for (int i = 0; i < 20 + paragraph; ++i) {
      text += prose.substr(0, 4 + static_cast<size_t>((i * 7 + paragraph) % 30)) + "\n";
    }
    for (int i = 0; i < 30; ++i) {
      text += i % 9 == 0 ? "plain \xc3\xa9\tafter\n" : "plain\ttext\tand more\n";
    }
    text += paragraph % 3 == 0   ? std::string("nul \xc3\xa9\0 behind \xc3\xa8\n", 19)
            : paragraph % 3 == 1 ? "cr \xc3\xa9\rover\r\n"
                                 : "ff \xc3\xa9\f\xe2\x80\x8b\rnext\n";
  }
  for (int i = 0; i < 20; ++i) text += prose;
  text += "\x1a after the end \xc3\xa9\n";
  for (const qv::utf8_block way : every_way) {
    for (const size_t limit : {size_t{0}, size_t{777}, size_t{4097}}) {
      if (way > qv::widest_utf8_block()) continue;
      SCOPED_TRACE("blocks of " + std::to_string(static_cast<int>(way)) + " bytes, reads of " +
                   std::to_string(limit));
      start(qv::family_id::hp, 60, "4");
      read_limit = limit;
      ASSERT_NO_FATAL_FAILURE(print_utf8_as_the_rules_do(text, way));
    }
  }
}

TEST_F(LinePathDifferential, PrintsAsciiFilesAlikeAsBytesAndAsUtf8) {
  file_maker maker(1224);
  for (int run = 0; run < 300; ++run) {
    const std::string settings = start_random(maker);
    SCOPED_TRACE("run " + std::to_string(run) + ": " + settings);
    add_file(maker, "F.TXT", content::ascii);
    std::string destination[2], console[2];
    for (int utf8 = 0; utf8 < 2; ++utf8) {
      rs->file.encoding = utf8 ? qv::input_encoding::utf8 : qv::input_encoding::bytes;
      print("F.TXT");
      destination[utf8] = printed();
      console[utf8] = shown();
    }
    ASSERT_TRUE(destination[1] == destination[0]) << difference(destination[0], destination[1]);
    ASSERT_TRUE(console[1] == console[0]) << difference(console[0], console[1]);
  }
}

TEST_F(LinePathDifferential, TakesALineAtHandWithoutWaitingForMore) {
  // From a pipe, a line that has arrived is taken before reading again: the
  // read could wait for input that comes only later.
  qv::scripted_file pipe;
  pipe.bytes = "ab\ncd\nlonger line\n";
  os.files["P"] = pipe;
  auto in = std::make_unique<qv::in_stream>();
  qv::in_attach(in.get(), platform(), qv::os_open_read(platform(), "P"));
  read_limit = 6;
  reads = 0;
  std::string lines;
  for (size_t got; (got = qv::in_fill_line(in.get(), 999)) > 0;) {
    const char* line = in->buf + in->pos;
    const size_t n =
        static_cast<size_t>(static_cast<const char*>(std::memchr(line, '\n', got)) - line + 1);
    lines += std::string(line, n) + "|" + std::to_string(reads) + " ";
    qv::in_skip(in.get(), n);
  }
  EXPECT_EQ(lines, "ab\n|1 cd\n|1 longer line\n|3 ");
  qv::in_close(in.get());
}

class LineWindowDifferential : public LinePathDifferential,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(LineWindowDifferential, LaysOutLinesUpToTheEndOfTheirWindow) {
  // Lines laid out one by one from windows of every length, with control
  // bytes and continuation bytes behind each window that must not be taken.
  file_maker maker(1222);
  const bool utf8 = GetParam();
  start(utf8 ? qv::family_id::hp : qv::family_id::ibm, 8, "3");
  const qv::charset_forms* forms =
      utf8 ? qv::forms_of(rs->layout.printer.family->charset) : nullptr;
  qv::kept_header kept;
  qv::first_page_header(&rs->layout, &kept);
  reference_job expected;
  expected.begin(setup_of(*rs));
  const char behind[] = {'\n', '\t', '\r', '\f', '\0', 'x', '\x80', '\xbf'};
  std::vector<char> buffer(1200 + 64);
  for (int run = 0; run < 8000; ++run) {
    const size_t window = run < 1100 ? 1 + static_cast<size_t>(run) : 1 + maker.pick(1100);
    std::string bytes = maker.make(window, utf8 ? content::utf8 : content::bytes).substr(0, window);
    if (maker.pick(2)) std::replace(bytes.begin(), bytes.end(), '\n', 'x');
    std::memcpy(buffer.data(), bytes.data(), window);
    for (size_t i = window; i < buffer.size(); ++i) buffer[i] = behind[maker.pick(8)];
    SCOPED_TRACE("run " + std::to_string(run) + ": " + visible(bytes.substr(0, 200)));

    const qv::line_taken taken =
        qv::layout_file_line(&rs->layout, &kept, buffer.data(), window, forms);
    // A UTF-8 window of 999 bytes is a piece of a longer line: it never ends
    // inside a character.
    const size_t whole =
        utf8 && window == 999 ? qv::utf8_whole_prefix(bytes.data(), window) : window;
    const size_t lf = bytes.find('\n');
    const std::string piece = bytes.substr(0, lf < whole ? lf + 1 : whole);
    EXPECT_EQ(taken.consumed, piece.size());
    EXPECT_EQ(taken.counted, expected.line(piece, utf8));
    if (run % 100 == 99) {
      const std::string destination = printed();
      ASSERT_TRUE(destination == expected.destination)
          << difference(expected.destination, destination);
      expected.destination.clear();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BytesAndUtf8, LineWindowDifferential, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Utf8" : "Bytes"; });

}  // namespace
