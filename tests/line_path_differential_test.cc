// The file print job against a plain byte-at-a-time rendering of its rules,
// on random files: the printer bytes and the console bytes must be the same.
//
// The rendering below reads a file in pieces of at most 999 bytes up to each
// LF, stops at a piece that starts with SUB, cuts a piece at its first NUL,
// expands its TABs to stops every eight columns (columns restart after CR,
// nothing is taken once 3000 bytes are written), and lays the result out
// byte by byte: the margin, LF as CR LF, CR and its margin, FF and its page
// break, a page break after the LF that fills the page. Header and footer
// are the formatted lines, the progress is printf's "%6.1f%%".

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pages/layout.h"
#include "pages/print_job.h"
#include "printer/profiles.h"
#include "support/scripted_run.h"

namespace {

using qvtest::visible;

// What the page rules take from the run, copied after the job has set the
// file's DTG.
struct page_setup {
  std::string page_start, fresh_page_start, body_start, page_end, print_dtg, date_text, time_text,
      file_name, ruler;
  bool double_strike, fresh_files;
  int line_width, lines_per_page, left_offset;
};

page_setup setup_of(const qv::run_state& rs) {
  return {rs.page_start,
          rs.fresh_page_start,
          rs.body_start,
          rs.page_end,
          rs.print_dtg,
          rs.date_text,
          rs.time_text,
          rs.file_name,
          rs.ruler,
          rs.family->double_strike_header,
          rs.family->fresh_sheet_skips_ff,
          rs.family->line_width,
          rs.lines_per_page,
          rs.left_offset};
}

std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return std::string(text, static_cast<size_t>(n));
}

// Which rules a file's rendering went through, to show that the random
// files reach them.
struct reached {
  bool limit = false;     // a line expanded to the limit and lost bytes
  bool piece = false;     // a line longer than 999 bytes arrived in pieces
  bool nul = false;       // a NUL cut a line
  bool sub = false;       // a SUB ended the file before its end
  bool ff_break = false;  // a FF broke a page
};

class reference_job {
 public:
  std::string destination, console;
  reached seen;

  // One file of the job: `size` is what the directory says.
  void print(const std::string& file, int64_t size, const page_setup& setup, bool terminal) {
    console += "Opened for printing  " + printf_text(" %6ld bytes  ", static_cast<long>(size));
    begin(setup);
    uint32_t total = 0;
    float percentage = 0.0f;
    std::string shown;
    size_t at = 0;
    while (at < file.size()) {
      size_t n = 0;
      while (n < 999 && at + n < file.size()) {
        if (file[at + n++] == '\n') break;
      }
      const std::string piece = file.substr(at, n);
      at += n;
      if (n == 999 && piece.back() != '\n') seen.piece = true;
      if (piece[0] == '\x1a') {
        seen.sub = at < file.size() || n > 1;
        break;
      }
      total += static_cast<uint32_t>(line(piece));
      percentage = size > 0 ? static_cast<float>(static_cast<double>(static_cast<float>(total)) /
                                                 static_cast<double>(size) * 100.0)
                            : 100.0f;
      const std::string update =
          printf_text("%6.1f%%", static_cast<double>(percentage)) + "\b\b\b\b\b\b\b";
      if (!terminal || update != shown) console += update;
      shown = update;
    }
    footer();
    text("\f");
    console += printf_text("%6.1f%%  %d Pages", static_cast<double>(percentage),
                           static_cast<int>(page_number_));
  }

  // The first page of a file.
  void begin(const page_setup& setup) {
    s_ = setup;
    page_number_ = 0;
    fresh_ = s_.fresh_files;  // then every file starts on a fresh sheet
    line_count_ = 0;
    header();
  }
  // Prints a piece read from the file; returns the bytes it counts.
  size_t line(const std::string& piece) {
    const std::string text = piece.substr(0, piece.find('\0'));
    if (text.size() < piece.size()) seen.nul = true;
    layout(expand(text));
    return text.size();
  }

 private:
  // The destination is in text mode.
  void text(const std::string& bytes) {
    for (char c : bytes) {
      if (c == '\n') destination += '\r';
      destination += c;
    }
  }
  void margin() {
    if (s_.left_offset > 0) destination.append(static_cast<size_t>(s_.left_offset), ' ');
  }
  void header() {
    ++page_number_;
    const bool dot_matrix = s_.double_strike;
    text(fresh_ ? s_.fresh_page_start : s_.page_start);
    fresh_ = false;
    if (dot_matrix) text("\x1bG");
    text(printf_text("print dtg = %s\n file dtg = %s %s%*s\n%s\n", s_.print_dtg.c_str(),
                     s_.date_text.c_str(), s_.time_text.c_str(), s_.line_width - 29,
                     s_.file_name.c_str(), s_.ruler.c_str()));
    if (dot_matrix) text("\x1bH\n");
    text(s_.body_start);
    line_count_ = 0;
    margin();
  }
  void footer() {
    text(s_.page_end);
    text(printf_text("%*sPage - %lld -", s_.line_width - 12, " ",
                     static_cast<long long>(page_number_)));
  }
  std::string expand(const std::string& line) {
    std::string out;
    int column = 0;
    size_t i = 0;
    for (; i < line.size() && out.size() < 3000; ++i) {
      const char c = line[i];
      if (c == '\t') {
        out.append(static_cast<size_t>(8 - column), ' ');
        column = 0;
      } else {
        out += c;
        if (c == '\r') {
          column = 0;
        } else if (c != '\n') {
          column = (column + 1) % 8;
        }
      }
    }
    if (i < line.size()) seen.limit = true;
    return out;
  }
  void layout(const std::string& line) {
    if (line_count_ > 0) margin();
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      const char next = i + 1 < line.size() ? line[i + 1] : '\0';
      if (c == '\n') {
        text("\n");
        ++line_count_;
      } else if (c == '\r') {
        text("\r");
        if (next != '\n') margin();
      } else if (c == '\f') {
        if (i > 0 || line_count_ > 0) {
          seen.ff_break = true;
          footer();
          header();
        }
        if (next == '\r') {
          ++i;
        } else {
          margin();
        }
      } else {
        text(std::string(1, c));
      }
      if (line_count_ == s_.lines_per_page) {
        footer();
        header();
      }
    }
  }

  page_setup s_{};
  int64_t page_number_ = 0;
  bool fresh_ = false;
  int line_count_ = 0;
};

// Random files: each byte drawn from a class, with weights chosen per file.
class file_maker {
 public:
  explicit file_maker(uint32_t seed) : rng_(seed) {}

  std::string make(size_t length) {
    // text, TAB, CR, LF, FF, SUB, NUL, ESC, BS, VT, high bytes
    constexpr int classes = 11;
    double weights[classes];
    const int shape = pick(8);
    for (int c = 0; c < classes; ++c) weights[c] = pick_of({0.0, 0.2, 1.0, 4.0});
    weights[0] = pick_of({20.0, 60.0, 200.0});
    weights[3] = pick_of({0.05, 1.0, 6.0, 30.0});  // line length
    if (shape == 0) {  // lines of TABs that reach the expansion limit
      weights[0] = 20;
      weights[1] = 80;
      weights[3] = 0.02;
      weights[5] = weights[6] = 0.01;
    } else if (shape == 1) {  // DOS text: CR LF line ends, a SUB at the end
      weights[2] = 0;
    }
    std::discrete_distribution<int> byte_class(weights, weights + classes);
    std::string bytes;
    while (bytes.size() < length) {
      if (shape == 2) {
        // A line whose end, or whose expansion's end, falls near the end
        // of a 999-byte piece: TABs first, random bytes, a line end.
        const std::string end = pick_of<const char*>({"", "\n", "\r\n", "\r", "\r\r\n"});
        const size_t tabs = pick_of<size_t>({0, 0, 284, 285, 286, 287});
        const size_t size = pick_of<size_t>({997, 998, 999, 1000, 1001, 1998}) + pick(3) - 1;
        std::string line(tabs, '\t');
        while (line.size() + end.size() < size) {
          const std::string b = draw(byte_class(rng_));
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
  std::string draw(int byte_class) {
    static const char fixed[] = {0, '\t', '\r', '\n', '\f', '\x1a', '\0', '\x1b', '\b', '\v'};
    if (byte_class == 0) return std::string(1, static_cast<char>(' ' + pick(95)));
    if (byte_class == 10) return std::string(1, static_cast<char>(0x80 + pick(128)));
    return std::string(1, fixed[byte_class]);
  }

  std::mt19937 rng_;
};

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
    qv::install_services(&chunked_);
  }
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

  qv::services chunked_{};
};

TEST_F(LinePathDifferential, PrintsRandomFilesAsTheByteRulesDo) {
  file_maker maker(20261222);
  reached all;
  const qv::family_id families[] = {qv::family_id::epson, qv::family_id::hp, qv::family_id::ibm};
  for (int run = 0; run < 2000; ++run) {
    const qv::family_id family = families[maker.pick(3)];
    const int lines = maker.pick(4) == 0 ? 75 : 8 + maker.pick(25);
    const int offset_pick = maker.pick(12);
    const std::string offset =
        offset_pick == 0   ? "0"
        : offset_pick == 1 ? "-" + std::to_string(1 + maker.pick(40))
        : offset_pick == 2 ? std::to_string(60 + maker.pick(300))
                           : std::to_string(maker.pick(20));
    os.terminal = maker.pick(4) == 0;
    read_limit = maker.pick(5) == 0 ? static_cast<size_t>(1 + maker.pick(1500)) : 0;
    SCOPED_TRACE("run " + std::to_string(run) + ": family " + qv::family_of(family).name + ", " +
                 std::to_string(lines) + " lines, QV_OFFSET " + offset +
                 (os.terminal ? ", terminal" : "") + ", reads of " + std::to_string(read_limit));
    start(family, lines, offset);

    reference_job expected;
    const int files = 1 + maker.pick(2);
    for (int f = 0; f < files; ++f) {
      const size_t length = maker.pick(30) == 0 ? 65000 + static_cast<size_t>(maker.pick(80000))
                                                : static_cast<size_t>(maker.pick(4000));
      qv::scripted_file file;
      file.bytes = maker.make(length);
      file.entry.time_word =
          static_cast<uint16_t>(maker.pick(24) << 11 | maker.pick(60) << 5 | maker.pick(30));
      file.entry.date_word = static_cast<uint16_t>((maker.pick(40) << 9) | (1 << 5) | 1);
      // The directory's size, now and then smaller than the file: more
      // than 100 percent.
      if (maker.pick(10) == 0) file.entry.size = 1 + maker.pick(5);
      const std::string name = f == 0 ? "F.TXT" : "G.TXT";
      os.files[name] = file;
      std::strcpy(rs->file_name, name.c_str());
      qv::print_file(rs.get());
      const int64_t size =
          file.entry.size ? file.entry.size : static_cast<int64_t>(file.bytes.size());
      expected.print(os.files[name].bytes, size, setup_of(*rs), os.terminal);
    }
    const std::string destination = printed();
    const std::string console = shown();
    ASSERT_TRUE(destination == expected.destination)
        << difference(expected.destination, destination);
    ASSERT_TRUE(console == expected.console) << difference(expected.console, console);
    all.limit |= expected.seen.limit;
    all.piece |= expected.seen.piece;
    all.nul |= expected.seen.nul;
    all.sub |= expected.seen.sub;
    all.ff_break |= expected.seen.ff_break;
  }
  // The random files reach every rule that cuts or breaks.
  EXPECT_TRUE(all.limit);
  EXPECT_TRUE(all.piece);
  EXPECT_TRUE(all.nul);
  EXPECT_TRUE(all.sub);
  EXPECT_TRUE(all.ff_break);
}

TEST_F(LinePathDifferential, TakesALineAtHandWithoutWaitingForMore) {
  // From a pipe, a line that has arrived is taken before reading again: the
  // read could wait for input that comes only later.
  qv::scripted_file pipe;
  pipe.bytes = "ab\ncd\nlonger line\n";
  os.files["P"] = pipe;
  auto in = std::make_unique<qv::in_stream>();
  qv::in_attach(in.get(), qv::os_open_read("P"));
  read_limit = 6;
  reads = 0;
  std::string lines;
  for (size_t got; (got = qv::in_fill_line(in.get(), 999)) > 0;) {
    const char* line = in->buf + in->pos;
    const size_t n = static_cast<size_t>(
        static_cast<const char*>(std::memchr(line, '\n', got)) - line + 1);
    lines += std::string(line, n) + "|" + std::to_string(reads) + " ";
    qv::in_skip(in.get(), n);
  }
  EXPECT_EQ(lines, "ab\n|1 cd\n|1 longer line\n|3 ");
  qv::in_close(in.get());
}

TEST_F(LinePathDifferential, LaysOutLinesUpToTheEndOfTheirWindow) {
  // Lines laid out one by one from windows of every length, with control
  // bytes behind each window that must not be taken.
  file_maker maker(1222);
  start(qv::family_id::ibm, 8, "3");
  qv::kept_header kept;
  qv::first_page_header(rs.get(), &kept);
  reference_job expected;
  expected.begin(setup_of(*rs));
  const char behind[] = {'\n', '\t', '\r', '\f', '\0', 'x'};
  std::vector<char> buffer(1200 + 64);
  for (int run = 0; run < 8000; ++run) {
    const size_t window = run < 1100 ? 1 + static_cast<size_t>(run) : 1 + maker.pick(1100);
    std::string bytes = maker.make(window).substr(0, window);
    if (maker.pick(2)) std::replace(bytes.begin(), bytes.end(), '\n', 'x');
    std::memcpy(buffer.data(), bytes.data(), window);
    for (size_t i = window; i < buffer.size(); ++i) buffer[i] = behind[maker.pick(6)];
    SCOPED_TRACE("run " + std::to_string(run) + ": " + visible(bytes.substr(0, 200)));

    const qv::line_taken taken = qv::layout_file_line(rs.get(), &kept, buffer.data(), window);
    const size_t lf = bytes.find('\n');
    const std::string piece = bytes.substr(0, lf == std::string::npos ? window : lf + 1);
    EXPECT_EQ(taken.consumed, piece.size());
    EXPECT_EQ(taken.counted, expected.line(piece));
    if (run % 100 == 99) {
      const std::string destination = printed();
      ASSERT_TRUE(destination == expected.destination)
          << difference(expected.destination, destination);
      expected.destination.clear();
    }
  }
}

}  // namespace
