#include "pages/layout.h"

#include <cstring>

#include "pages/scan.h"
#include "platform/services.h"
#include "printer/profiles.h"

namespace qv {

namespace {

constexpr char esc = 27;

void break_page(run_state* rs) {
  page_footer(rs);
  page_header(rs);
}

// Room in the destination for the rest of a line laid out by
// layout_file_line: its expansion, a TAB's overrun, the CR of its LF and
// the 64 bytes that a store may write past the text.
constexpr size_t line_room = expansion_limit + 128;
// Margins up to this width are written by stores into that room.
constexpr long stored_margin = 64;
static_assert(line_room + stored_margin <= stream_reserve, "out_room gives no more");
constexpr size_t file_tab_width = 8;
constexpr size_t limit = expansion_limit;

// The destination's write position with room for a line after it.
char* line_position(out_stream* d) {
  out_room(d, line_room + stored_margin);
  return d->buf + d->used;
}

void set_position(out_stream* d, const char* o) { d->used = static_cast<size_t>(o - d->buf); }

// Writes a margin through the stream, then makes room for a line again.
char* margin_through(run_state* rs, char* o) {
  set_position(&rs->destination, o);
  emit_margin(rs);
  return line_position(&rs->destination);
}

// Writes the margin at `o`; returns the position after it.
inline char* margin_at(run_state* rs, char* o) {
  const long m = rs->left_offset;
  if (m <= 0) return o;
  const out_stream* d = &rs->destination;
  if (m > stored_margin ||
      d->buf + stream_buffer_size + stream_reserve - o <
          static_cast<long>(line_room + stored_margin)) {
    return margin_through(rs, o);
  }
  const __m128i blanks = _mm_set1_epi8(' ');
  store16(o, blanks);
  for (long i = 16; i < m; i += 16) store16(o + i, blanks);
  return o + m;
}

char* break_page_at(run_state* rs, const kept_header* kept, char* o) {
  out_stream* d = &rs->destination;
  set_position(d, o);
  page_footer(rs);
  if (kept->length == 0) {
    page_header(rs);
  } else {
    ++rs->page_number;
    write_page_start(rs);
    out_raw(d, kept->bytes, kept->length);
    rs->line_count = 0;
    emit_margin(rs);
  }
  return line_position(d);
}

// The bytes a line spans from `from` on, and those before its first NUL,
// once its text has ended at `from`.
line_taken rest_of_line(const char* text, const char* from, const char* window_end) {
  const void* lf = std::memchr(from, '\n', static_cast<size_t>(window_end - from));
  const char* end = lf ? static_cast<const char*>(lf) + 1 : window_end;
  const void* nul = std::memchr(from, '\0', static_cast<size_t>(end - from));
  const char* counted_end = nul ? static_cast<const char*>(nul) : end;
  return {static_cast<size_t>(end - text), static_cast<size_t>(counted_end - text)};
}

}  // namespace

void write_page_start(run_state* rs) {
  write_page_string(&rs->destination, rs->fresh_sheet ? rs->fresh_page_start : rs->page_start);
  rs->fresh_sheet = false;
}

void emit_margin(run_state* rs) { out_spaces(&rs->destination, rs->left_offset); }

namespace {

// Everything page_header writes after the page start but the margin: the
// same on every page of a file.
void write_header_block(run_state* rs) {
  out_stream* d = &rs->destination;
  const printer_family& f = *rs->family;
  if (f.double_strike_header) out_raw(d, "\033G", 2);
  out_text(d, "print dtg = ");
  out_text(d, rs->print_dtg);
  out_text(d, "\n file dtg = ");
  out_text(d, rs->date_text);
  out_text(d, " ");
  out_text(d, rs->time_text);
  const long name_length = static_cast<long>(std::strlen(rs->shown_name));
  out_spaces(d, f.line_width - 29 - name_length);
  out_text(d, rs->shown_name, static_cast<size_t>(name_length));
  out_text(d, "\n");
  out_text(d, rs->ruler);
  out_text(d, "\n");
  if (f.double_strike_header) {
    const char off[] = {esc, 'H'};
    out_raw(d, off, sizeof off);
    out_text(d, "\n");
  }
  write_page_string(d, rs->body_start);
}

// Writes "Page - N -".
void write_page_number(out_stream* d, int64_t page) {
  char text[40];
  char* end = text + sizeof text;
  char* p = end;
  std::memcpy(p -= 2, " -", 2);
  uint64_t n = page < 0 ? 0 - static_cast<uint64_t>(page) : static_cast<uint64_t>(page);
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  if (page < 0) *--p = '-';
  std::memcpy(p -= 7, "Page - ", 7);
  out_raw(d, p, static_cast<size_t>(end - p));
}

}  // namespace

void page_header(run_state* rs) {
  ++rs->page_number;
  write_page_start(rs);
  write_header_block(rs);
  rs->line_count = 0;
  emit_margin(rs);
}

void first_page_header(run_state* rs, kept_header* kept) {
  out_stream* d = &rs->destination;
  ++rs->page_number;
  write_page_start(rs);
  out_room(d, sizeof kept->bytes);
  const size_t from = d->used;
  write_header_block(rs);
  const size_t n = d->used - from;
  kept->length = n <= sizeof kept->bytes ? n : 0;  // a longer block is not kept
  std::memcpy(kept->bytes, d->buf + from, kept->length);
  rs->line_count = 0;
  emit_margin(rs);
}

void page_footer(run_state* rs) {
  out_stream* d = &rs->destination;
  write_page_string(d, rs->page_end);
  out_spaces(d, rs->family->line_width - 12);
  write_page_number(d, rs->page_number);
}

void layout_line(run_state* rs, const char* line) {
  layout_line(rs, line, std::strlen(line));
}

void layout_line(run_state* rs, const char* line, size_t length) {
  out_stream* d = &rs->destination;
  if (rs->line_count > 0) emit_margin(rs);
  const char* p = line;
  const char* const end = line + length;
  while (p < end) {
    // A run of ordinary bytes goes out at once; none of them can fill a page.
    const char* special = find_first_of3(p, end, '\n', '\r', '\f');
    if (special != p) {
      out_raw(d, p, static_cast<size_t>(special - p));
      p = special;
      continue;
    }
    const char c = *p;
    if (c == '\n') {
      out_raw(d, "\r\n", 2);
      ++rs->line_count;
    } else if (c == '\r') {
      out_raw(d, "\r", 1);
      if (p[1] != '\n') emit_margin(rs);
    } else {  // FF
      if (p != line || rs->line_count > 0) break_page(rs);
      if (p[1] == '\r') {
        ++p;
      } else {
        emit_margin(rs);
      }
    }
    ++p;
    if (rs->line_count == rs->lines_per_page) break_page(rs);
  }
}

line_taken layout_file_line(run_state* rs, const kept_header* kept, const char* const text,
                            const size_t window) {
  out_stream* const d = &rs->destination;
  char* o = line_position(d);
  if (rs->line_count > 0) o = margin_at(rs, o);
  const char* const window_end = text + window;
  const char* p = text;
  // Bytes are taken up to `stop`: the window's end, or where the expansion
  // reaches its limit, which only TABs bring nearer than 999 bytes.
  const char* stop = window_end;
  bool limited = false;
  const char* cell = text;  // where the column of the current tab cell starts
  size_t widening = 0;      // spaces written for TABs beyond one byte each
  for (;;) {
    // Sixty-four bytes go out at once; a rule byte among them is then handled
    // at its place, overwriting what was stored behind it.
    uint64_t controls = copy64_low_controls(p, o);
    const size_t left = static_cast<size_t>(stop - p);
    if (left < 64) controls &= (uint64_t{1} << left) - 1;
    if (controls == 0) {
      if (left <= 64) {
        o += left;
        break;
      }
      p += 64;
      o += 64;
      continue;
    }
    const unsigned k = static_cast<unsigned>(__builtin_ctzll(controls));
    p += k;
    o += k;
    const char c = *p;
    if (c == '\n') {
      o[0] = '\r';
      o[1] = '\n';
      o += 2;
      ++p;
      if (++rs->line_count == rs->lines_per_page) [[unlikely]] o = break_page_at(rs, kept, o);
      set_position(d, o);
      const size_t n = static_cast<size_t>(p - text);
      return {n, n};
    }
    if (c == '\t') {
      // After the first TAB of a run every further one fills a whole cell.
      do {
        const size_t spaces = file_tab_width - static_cast<size_t>(p - cell) % file_tab_width;
        store16(o, _mm_set1_epi8(' '));
        o += spaces;
        widening += spaces - 1;
        cell = ++p;
        if (window + widening > limit) [[unlikely]] {
          const size_t count = static_cast<size_t>(p - text) + widening;
          const size_t room = count < limit ? limit - count : 0;
          if (room < static_cast<size_t>(stop - p)) {
            stop = p + room;
            limited = true;
          }
        }
      } while (p < stop && *p == '\t');
    } else if (c == '\r') {
      ++p;
      ++o;
      cell = p;
      if (!(p < stop && *p == '\n')) o = margin_at(rs, o);
    } else if (c == '\f') {
      const bool first = p == text;
      ++p;
      if (!first || rs->line_count > 0) o = break_page_at(rs, kept, o);
      if (p < stop && *p == '\r') {
        ++p;
        cell = p;
      } else {
        o = margin_at(rs, o);
      }
    } else if (c == '\0') {
      set_position(d, o);
      return rest_of_line(text, p, window_end);
    } else {  // the other control bytes are text
      ++p;
      ++o;
    }
  }
  set_position(d, o);
  if (limited) return rest_of_line(text, stop, window_end);
  return {window, window};
}

}  // namespace qv
