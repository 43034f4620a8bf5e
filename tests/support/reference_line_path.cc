// SPDX-License-Identifier: Apache-2.0
#include "support/reference_line_path.h"

#include <cstdarg>
#include <cstdio>

#include "printer/charset.h"

namespace qvtest {

namespace {

// Renders a file print job byte by byte into a destination string, with the progress display in a
// console string beside it. print cuts the file into pieces, line converts and expands each one,
// and layout writes it with margins and page breaks through header and footer. Printed text goes
// through text(), which puts a CR before each LF, while margins and the charset selection are
// appended directly. begin resets the page state for each file and stores the setup, so it must
// run before line; charset_selected_ lasts as long as the object.
std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return std::string(text, static_cast<size_t>(n));
}

// The ruler under the header, cut to the family's columns: "=" in every
// column, ":" in column 9, "+" in every tenth column from 19.
std::string ruler_of(int columns) {
  std::string ruler;
  for (int column = 1; column <= columns; ++column) {
    ruler += column == 9 ? ':' : column >= 19 && column % 10 == 9 ? '+' : '=';
  }
  return ruler;
}

}  // namespace

page_setup setup_of(const qv::run_state& rs) {
  // Filled by position: the order must follow page_setup's members, and two neighbouring strings
  // or ints swapped by mistake would still compile.
  return {rs.layout.printer.page_start,
          rs.layout.printer.fresh_page_start,
          rs.layout.printer.body_start,
          rs.layout.printer.page_end,
          rs.layout.print_dtg,
          rs.layout.date_text,
          rs.layout.time_text,
          rs.layout.shown_name,
          ruler_of(rs.layout.printer.family->ruler_columns),
          rs.layout.printer.family->double_strike_header,
          rs.layout.printer.family->fresh_sheet_skips_ff,
          rs.layout.printer.family->charset,
          rs.layout.printer.family->line_width,
          rs.layout.printer.lines_per_page,
          rs.layout.left_offset,
          rs.layout.printer.family->charset_select};
}

void reference_job::print(const std::string& file, int64_t size, const page_setup& setup,
                          bool terminal, bool utf8) {
  console += "Opened for printing  " + printf_text(" %6ld bytes  ", static_cast<long>(size));
  // Done ahead of begin(), because the first header already prints the shown name.
  if (utf8 && !charset_selected_ && !setup.charset_select.empty()) {
    for (unsigned char c : setup.shown_name) {
      if (c >= 0x80 && !charset_selected_) {
        destination += setup.charset_select;
        charset_selected_ = true;
      }
    }
  }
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
    std::string piece = file.substr(at, n);
    // A piece of 999 bytes that ends in LF is a whole line, so the last byte decides as well as
    // the length.
    if (n == 999 && piece.back() != '\n') {
      seen.piece = true;
      if (utf8) {
        // Shortening n also holds back `at`, so the bytes cut off open the next piece. A two-byte
        // character at bytes 999 and 1000 leaves n at 998 and is read whole next time.
        n = qv::utf8_whole_prefix(piece.data(), n);
        if (n < piece.size()) seen.cut = true;
        piece.resize(n);
      }
    }
    at += n;
    if (piece[0] == '\x1a') {
      // `at` is already past this piece, so more file, or more than one byte in the piece, means
      // the SUB was not the last byte. A SUB later in a piece is laid out like other bytes.
      seen.sub = at < file.size() || n > 1;
      break;
    }
    total += static_cast<uint32_t>(line(piece, utf8));
    // The order of the casts decides the rounding: the total becomes a float first, the division
    // is done in double, and the result is a float again. 50 of 200 bytes gives 25.0.
    percentage = size > 0 ? static_cast<float>(static_cast<double>(static_cast<float>(total)) /
                                               static_cast<double>(size) * 100.0)
                          : 100.0f;
    // The number is six wide and the percent sign makes seven characters, so seven backspaces
    // bring the cursor back to the start of the field.
    const std::string update =
        printf_text("%6.1f%%", static_cast<double>(percentage)) + "\b\b\b\b\b\b\b";
    // A terminal gets an update only when its text changes; other output gets one for each piece.
    if (!terminal || update != shown) console += update;
    shown = update;
  }
  // Closes the last page, also for an empty file, which still gets a header and a footer and
  // reports 0.0%.
  footer();
  text("\f");
  console += printf_text("%6.1f%%  %d Pages", static_cast<double>(percentage),
                         static_cast<int>(page_number_));
}

void reference_job::begin(const page_setup& setup) {
  s_ = setup;
  page_number_ = 0;
  line_count_ = 0;
  fresh_ = s_.fresh_files;
  header();
}

size_t reference_job::line(const std::string& piece, bool utf8) {
  std::string text = piece.substr(0, piece.find('\0'));
  if (text.size() < piece.size()) seen.nul = true;
  // Counted before the conversion, so progress is in bytes of the file. Bytes from a NUL on are
  // not counted.
  const size_t counted = text.size();
  utf8_ = utf8;
  if (utf8) {
    std::string converted(3 * text.size() + 1, '\0');
    converted.resize(qv::utf8_to_printer(text.data(), text.size(), s_.charset, converted.data()));
    text = converted;
  }
  layout(expand(text));
  return counted;
}

void reference_job::text(const std::string& bytes) {
  for (char c : bytes) {
    if (c == '\n') destination += '\r';
    destination += c;
  }
}

void reference_job::margin() {
  if (s_.left_offset > 0) destination.append(static_cast<size_t>(s_.left_offset), ' ');
}

void reference_job::header() {
  ++page_number_;
  const bool dot_matrix = s_.double_strike;
  text(fresh_ ? s_.fresh_page_start : s_.page_start);
  fresh_ = false;
  if (dot_matrix) text("\x1bG");
  // The name is right-aligned in what is left of the line: 51 columns when line_width is 80. A
  // longer name is not cut.
  text(printf_text("print dtg = %s\n file dtg = %s %s%*s\n%s\n", s_.print_dtg.c_str(),
                   s_.date_text.c_str(), s_.time_text.c_str(), s_.line_width - 29,
                   s_.shown_name.c_str(), s_.ruler.c_str()));
  if (dot_matrix) text("\x1bH\n");
  text(s_.body_start);
  // The first line's margin is written here, which is why layout() adds one at its start only when
  // line_count_ is above 0.
  line_count_ = 0;
  margin();
}

void reference_job::footer() {
  text(s_.page_end);
  text(printf_text("%*sPage - %lld -", s_.line_width - 12, " ",
                   static_cast<long long>(page_number_)));
}

// `column` is the place within the current stop, 0 to 7: a TAB at 3 gives 5 spaces. The limit is
// tested before each input byte, so a TAB taken at 2999 bytes can carry the result past 3000.
std::string reference_job::expand(const std::string& line) {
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

void reference_job::layout(const std::string& line) {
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
      // A FF that is the first byte at the top of a page breaks nothing, as the page has no lines
      // yet.
      if (i > 0 || line_count_ > 0) {
        seen.ff_break = true;
        footer();
        header();
      }
      // A CR right after the FF is swallowed. Otherwise a margin follows, in addition to the one
      // header() wrote.
      if (next == '\r') {
        ++i;
      } else {
        margin();
      }
    } else {
      if (utf8_ && !charset_selected_ && static_cast<unsigned char>(c) >= 0x80 &&
          !s_.charset_select.empty()) {
        destination += s_.charset_select;
        charset_selected_ = true;
      }
      text(std::string(1, c));
    }
    // Only a LF raises the count and header() sets it back to 0, so the break comes right after
    // the LF that fills the page.
    if (line_count_ == s_.lines_per_page) {
      footer();
      header();
    }
  }
}

}  // namespace qvtest
