// SPDX-License-Identifier: Apache-2.0
#include "pages/layout.h"

#include <immintrin.h>

#include <array>
#include <cstring>

#include "pages/scan.h"
#include "platform/services.h"
#include "printer/profiles.h"

namespace qv {

namespace {

constexpr char esc = 27;

// Room in the destination for the rest of a line laid out by
// layout_file_line: its expansion, a TAB's overrun, the CR of its LF and
// the 64 bytes that a store may write past the text.
constexpr size_t line_room = expansion_limit + 128;
// Margins up to this width are written by stores into that room.
constexpr long stored_margin = 64;
static_assert(line_room + stored_margin <= stream_reserve, "out_room gives no more");
constexpr size_t file_tab_width = 8;
constexpr size_t line_piece = line_buffer_size - 1;
constexpr size_t limit = expansion_limit;

constexpr auto ruler_bytes = [] {
  std::array<char, ruler_length + 1> r{};
  for (int column = 1; column <= ruler_length; ++column) {
    char c = '=';
    if (column == 9) c = ':';
    if (column >= 19 && column % 10 == 9) c = '+';
    r[column - 1] = c;
  }
  return r;
}();
constexpr const char* ruler = ruler_bytes.data();
static_assert(ruler_bytes[ruler_length] == '\0');

// The destination's write position with room for a line after it.
char* line_position(out_stream* d) {
  out_room(d, line_room + stored_margin);
  return d->buf + d->used;
}

void set_position(out_stream* d, const char* o) { d->used = static_cast<size_t>(o - d->buf); }

// Writes a margin through the stream, then makes room for a line again.
char* margin_through(page_layout* pl, char* o) {
  set_position(pl->out, o);
  emit_margin(pl);
  return line_position(pl->out);
}

// Writes the margin at `o`; returns the position after it.
inline char* margin_at(page_layout* pl, char* o) {
  const long m = pl->left_offset;
  if (m <= 0) return o;
  const out_stream* d = pl->out;
  if (m > stored_margin || d->buf + stream_buffer_size + stream_reserve - o <
                               static_cast<long>(line_room + stored_margin)) {
    return margin_through(pl, o);
  }
  const __m128i blanks = _mm_set1_epi8(' ');
  store16(o, blanks);
  for (long i = 16; i < m; i += 16) store16(o + i, blanks);
  return o + m;
}

char* break_page_at(page_layout* pl, const kept_header* kept, char* o) {
  out_stream* d = pl->out;
  set_position(d, o);
  page_footer(pl);
  if (kept->length == 0) {
    page_header(pl);
  } else {
    ++pl->page_number;
    write_page_start(pl);
    out_raw(d, kept->bytes, kept->length);
    pl->line_count = 0;
    emit_margin(pl);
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

const char* header_ruler() { return ruler; }

void reset_page_layout(page_layout* pl, out_stream* out) {
  pl->out = out;
  reset_printer_profile(&pl->printer);
  pl->left_offset = 0;
  pl->page_number = 0;
  pl->line_count = 0;
  pl->fresh_sheet = false;
  pl->files_follow_on = false;
  pl->print_dtg[0] = pl->date_text[0] = pl->time_text[0] = '\0';
  pl->shown_name[0] = '\0';
  pl->utf8_blocks = widest_utf8_block();
  pl->utf8_line_had_characters = false;
  pl->charset_selected = true;
}

int set_up_pages(page_layout* pl, out_stream* console, int16_t lines_per_page,
                 bool first_sheet_fresh) {
  const int code = setup_printer(&pl->printer, console, pl->out, lines_per_page);
  if (code == 0) {
    pl->fresh_sheet = first_sheet_fresh || pl->printer.family->fresh_sheet_skips_ff;
    pl->charset_selected = pl->printer.family->charset_select[0] == '\0';
  }
  return code;
}

void write_page_start(page_layout* pl) {
  write_page_string(pl->out,
                    pl->fresh_sheet ? pl->printer.fresh_page_start : pl->printer.page_start);
  pl->fresh_sheet = false;
}

void emit_margin(page_layout* pl) { out_spaces(pl->out, pl->left_offset); }

namespace {

bool has_upper_byte(const char* from, const char* to) {
  for (; from < to; ++from) {
    if (static_cast<unsigned char>(*from) >= 0x80) return true;
  }
  return false;
}

}  // namespace

void select_charset_for_name(page_layout* pl, const char* name) {
  if (pl->charset_selected || !has_upper_byte(name, name + std::strlen(name))) return;
  const char* select = pl->printer.family->charset_select;
  out_raw(pl->out, select, std::strlen(select));
  pl->charset_selected = true;
}

namespace {

// Everything page_header writes after the page start but the margin: the
// same on every page of a file.
void write_header_block(page_layout* pl) {
  out_stream* d = pl->out;
  const printer_family& f = *pl->printer.family;
  if (f.double_strike_header) out_raw(d, "\033G", 2);
  out_text(d, "print dtg = ");
  out_text(d, pl->print_dtg);
  out_text(d, "\n file dtg = ");
  out_text(d, pl->date_text);
  out_text(d, " ");
  out_text(d, pl->time_text);
  const long name_length = static_cast<long>(std::strlen(pl->shown_name));
  out_spaces(d, f.line_width - 29 - name_length);
  out_text(d, pl->shown_name, static_cast<size_t>(name_length));
  out_text(d, "\n");
  out_text(d, ruler, static_cast<size_t>(f.ruler_columns));
  out_text(d, "\n");
  if (f.double_strike_header) {
    const char off[] = {esc, 'H'};
    out_raw(d, off, sizeof off);
    out_text(d, "\n");
  }
  write_page_string(d, pl->printer.body_start);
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

void page_header(page_layout* pl) {
  ++pl->page_number;
  write_page_start(pl);
  write_header_block(pl);
  pl->line_count = 0;
  emit_margin(pl);
}

void first_page_header(page_layout* pl, kept_header* kept) {
  out_stream* d = pl->out;
  ++pl->page_number;
  write_page_start(pl);
  out_room(d, sizeof kept->bytes);
  const size_t from = d->used;
  write_header_block(pl);
  const size_t n = d->used - from;
  kept->length = n <= sizeof kept->bytes ? n : 0;  // a longer block is not kept
  std::memcpy(kept->bytes, d->buf + from, kept->length);
  pl->line_count = 0;
  emit_margin(pl);
}

void page_footer(page_layout* pl) {
  out_stream* d = pl->out;
  write_page_string(d, pl->printer.page_end);
  out_spaces(d, pl->printer.family->line_width - 12);
  write_page_number(d, pl->page_number);
}

namespace {

// A position in the destination as a number. The expansion's count and the
// column of the tab cell are kept as differences of such numbers, so that a
// margin or a page break written in between can be left out of them.
inline uintptr_t at(const char* o) { return reinterpret_cast<uintptr_t>(o); }

// Where the expansion stops taking bytes: `room` more of them from `p` on,
// were they all one byte each, or the window's end.
inline const char* stop_for(const char* p, const char* window_end, size_t produced) {
  const size_t room = produced < limit ? limit - produced : 0;
  return room < static_cast<size_t>(window_end - p) ? p + room : window_end;
}

// Takes the characters from `p` on that convert to nothing (a byte order
// mark, a zero-width space) while the expansion takes bytes, so that the
// byte after them is the one that follows a CR or a FF in the text.
inline void skip_empty(const char*& p, const char*& stop, const char* window_end,
                       const charset_forms* forms, size_t produced) {
  while (p < stop && static_cast<unsigned char>(*p) >= 0x80) {
    char scratch[4];
    const char_converted c = utf8_char_to_set(p, window_end, forms, scratch);
    if (c.written != 0) return;
    p += c.taken;
    stop = stop_for(p, window_end, produced);
  }
}

// While the family's charset_select is due: looks at the converted bytes
// from `from` to `to`, the end of what is written, and puts the command
// before the first of them above 127, moving that byte and the rest
// behind it. Returns how many bytes the written text grew by.
[[gnu::noinline]] size_t select_charset_before(page_layout* pl, char* from, char* to) {
  for (char* q = from; q < to; ++q) {
    if (static_cast<unsigned char>(*q) < 0x80) continue;
    const char* select = pl->printer.family->charset_select;
    const size_t k = std::strlen(select);
    std::memmove(q + k, q, static_cast<size_t>(to - q));
    std::memcpy(q, select, k);
    pl->charset_selected = true;
    return k;
  }
  return 0;
}

// layout_file_line for bytes as they are (forms == nullptr) or for UTF-8
// converted into the set of `forms` on the way.
template <bool utf8>
line_taken lay_out(page_layout* pl, const kept_header* kept, const char* const text,
                   const size_t window, const charset_forms* forms) {
  out_stream* const d = pl->out;
  char* o = line_position(d);
  if (pl->line_count > 0) o = margin_at(pl, o);
  const char* const window_end = text + window;
  const char* p = text;
  // Bytes are taken up to `stop`: the window's end, or where the expansion
  // reaches its limit, which only TABs bring nearer than 999 bytes. A
  // UTF-8 line is converted with a check at every character once the
  // limit is within reach: the rest of the window could convert to half as
  // many bytes again.
  const char* stop = window_end;
  [[maybe_unused]] bool careful = false;
  uintptr_t cell = at(o);  // the column in the tab cell is at(o) - cell
  uintptr_t base = at(o);  // the expansion's count so far is at(o) - base
  [[maybe_unused]] const bool wide = utf8 && pl->utf8_blocks == utf8_block::sixty_four;
  // In blocks of sixty-four a line goes into the blocks from its start when
  // the one before had characters beyond ASCII, as lines of such a text
  // mostly do; other lines are copied until their first character. The
  // blocks stop at a control byte (at_rule), which the loop then takes in
  // its place without looking for it again.
  [[maybe_unused]] bool at_rule = false;
  // Whether the line has characters beyond ASCII, for the next line and
  // the file's print job (pl->utf8_line_had_characters). Taken from the
  // blocks, a line whose characters all keep their length counts as one
  // without.
  [[maybe_unused]] bool had_characters = false;
  // The character set's selection, while it is due, before the first
  // converted byte above 127 written from `from` on; its bytes are no
  // column of the line and no part of its expansion.
  [[maybe_unused]] const auto select_charset = [&](char* from) {
    if (pl->charset_selected) [[likely]]
      return;
    const size_t k = select_charset_before(pl, from, o);
    o += k;
    cell += k;
    base += k;
  };
  if (wide && pl->utf8_line_had_characters && window > 1) {
    char* const from = o;
    const text_and_output to = convert_blocks64<false>(p, window_end, o, forms);
    had_characters = to.text - p != to.output - o;
    p = to.text;
    o = to.output;
    select_charset(from);
    at_rule = window_end - p > 1;
  }
  // The marks of the last block scanned: a bit for each of its bytes from
  // block on, up to block_end, that the scan stops at. They are facts
  // about the text, so a TAB taken inside the block goes on to the next
  // marked byte without looking at the bytes again (resume), copying the
  // ones in between.
  const char* block = text;
  const char* block_end = text;
  uint64_t marks = 0;
  bool resume = false;
  for (;;) {
    char c;
    // Where the text bytes before c were copied from and to.
    [[maybe_unused]] const char* copied_from = p;
    [[maybe_unused]] char* copied_to = o;
    if (utf8 && at_rule) {
      at_rule = false;
      c = *p;
      *o = c;
    } else if (resume) {
      resume = false;
      c = *p;
    } else {
      // Sixty-four bytes go out at once; a rule byte among them is then handled
      // at its place, overwriting what was stored behind it.
      uint64_t controls = utf8 ? copy64_low_controls_or_high(p, o) : copy64_low_controls(p, o);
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
      block = p;
      block_end = p + (left < 64 ? left : 64);
      marks = controls;
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(controls));
      p += k;
      o += k;
      c = *p;
    }
    if (utf8 && static_cast<unsigned char>(c) >= 0x80) {
      had_characters = true;
      if (careful || window_end - p <= 1) {
        const size_t produced = at(o) - base;
        char* const from = o;
        const char_converted converted = utf8_char_to_set(p, window_end, forms, o);
        p += converted.taken;
        if (produced + converted.written > limit) {
          o += limit - produced;  // the bytes the limit still takes
          stop = p;
        } else {
          o += converted.written;
          stop = stop_for(p, window_end, at(o) - base);
        }
        select_charset(from);
        continue;
      }
      if (!wide) {
        // Not careful: the line cannot reach the expansion limit.
        char* const from = o;
        convert_run<false>(p, o, window_end, forms, pl->utf8_blocks);
        select_charset(from);
        continue;
      }
      // The bytes copied before p are text, which the blocks take as well:
      // starting where the copy started, they need not wait for the place
      // of the first character.
      const text_and_output to = convert_blocks64<false>(copied_from, window_end, copied_to, forms);
      p = to.text;
      o = to.output;
      select_charset(copied_to);
      at_rule = window_end - p > 1;
      continue;
    }
    if (c == '\n') {
      o[0] = '\r';
      o[1] = '\n';
      o += 2;
      ++p;
      if (++pl->line_count == pl->printer.lines_per_page) [[unlikely]]
        o = break_page_at(pl, kept, o);
      set_position(d, o);
      if (utf8) pl->utf8_line_had_characters = had_characters;
      const size_t n = static_cast<size_t>(p - text);
      return {n, n};
    }
    if (c == '\t') {
      // After the first TAB of a run every further one fills a whole cell.
      do {
        const size_t spaces = file_tab_width - (at(o) - cell) % file_tab_width;
        store16(o, _mm_set1_epi8(' '));
        o += spaces;
        cell = at(o);
        ++p;
        const size_t produced = at(o) - base;
        const size_t rest = static_cast<size_t>(window_end - p);
        if (utf8 ? careful || produced + rest + rest / 2 > limit : produced + rest > limit)
            [[unlikely]] {
          careful = utf8;
          stop = stop_for(p, window_end, produced);
        }
      } while (p < stop && *p == '\t');
      // The rest of the block, whose marks are known: a TAB that follows a
      // TAB stands `gap` bytes into its cell. The text up to the next marked
      // byte is copied with that byte (a rule byte overwrites it, any other
      // is text).
      bool line_done = false;
      if (p < block_end && block_end <= stop && !careful) {
        size_t from = static_cast<size_t>(p - block);
        uint64_t ahead = marks & ~((uint64_t{2} << (from - 1)) - 1);
        for (;;) {
          const size_t next = ahead ? static_cast<size_t>(__builtin_ctzll(ahead))
                                    : static_cast<size_t>(block_end - block);
          const size_t gap = next - from;
          // Sixteen bytes, or all sixty-four: a loop of as many steps as
          // the gap needs would go one way or the other as gaps fall.
          store16(o, load16(p));
          if (gap >= 16) {
            store16(o + 16, load16(p + 16));
            store16(o + 32, load16(p + 32));
            store16(o + 48, load16(p + 48));
          }
          p += gap;
          o += gap;
          if (ahead == 0) {
            line_done = p == stop;
            break;
          }
          if (*p != '\t') {
            resume = true;
            break;
          }
          const size_t spaces = file_tab_width - gap % file_tab_width;
          store16(o, _mm_set1_epi8(' '));
          o += spaces;
          cell = at(o);
          ++p;
          from = next + 1;
          ahead &= ahead - 1;
          const size_t produced = at(o) - base;
          const size_t rest = static_cast<size_t>(window_end - p);
          if (utf8 ? produced + rest + rest / 2 > limit : produced + rest > limit) [[unlikely]] {
            careful = utf8;
            stop = stop_for(p, window_end, produced);
            break;
          }
        }
      }
      if (line_done) break;
    } else if (c == '\r') {
      const uintptr_t produced = at(o) - base + 1;
      ++p;
      ++o;
      if (utf8) skip_empty(p, stop, window_end, forms, produced);
      if (!(p < stop && *p == '\n')) o = margin_at(pl, o);
      cell = at(o);
      base = at(o) - produced;
    } else if (c == '\f') {
      // Not written, but a column of the text all the same.
      const uintptr_t column = at(o) - cell + 1;
      const uintptr_t produced = at(o) - base + 1;
      ++p;
      if (produced > 1 || pl->line_count > 0) o = break_page_at(pl, kept, o);
      if (utf8) skip_empty(p, stop, window_end, forms, produced);
      if (p < stop && *p == '\r') {
        ++p;
        cell = at(o);
        base = at(o) - (produced + 1);
      } else {
        o = margin_at(pl, o);
        cell = at(o) - column;
        base = at(o) - produced;
      }
    } else if (c == '\0') {
      set_position(d, o);
      if (utf8) pl->utf8_line_had_characters = had_characters;
      return rest_of_line(text, p, window_end);
    } else {  // the other control bytes are text
      ++p;
      ++o;
    }
  }
  set_position(d, o);
  if (utf8) pl->utf8_line_had_characters = had_characters;
  if (stop < window_end) return rest_of_line(text, stop, window_end);
  return {window, window};
}

// The UTF-8 layout on its own, so that the byte layout's registers do not
// pay for it.
[[gnu::noinline]] line_taken lay_out_utf8(page_layout* pl, const kept_header* kept,
                                          const char* text, size_t window,
                                          const charset_forms* forms) {
  // A piece of a longer line never ends inside a character: one that would
  // straddle the cut starts the next piece.
  if (window == line_piece && static_cast<unsigned char>(text[window - 1]) >= 0x80)
    window = utf8_whole_prefix(text, window);
  return lay_out<true>(pl, kept, text, window, forms);
}

}  // namespace

line_taken layout_file_line(page_layout* pl, const kept_header* kept, const char* text,
                            size_t window, const charset_forms* utf8) {
  if (utf8) [[unlikely]]
    return lay_out_utf8(pl, kept, text, window, utf8);
  return lay_out<false>(pl, kept, text, window, nullptr);
}

}  // namespace qv
