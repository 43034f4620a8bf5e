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

utf8_block widest_utf8_block() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt"))
    return utf8_block::sixty_four;
  if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"))
    return utf8_block::sixteen;
  return utf8_block::character;
}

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

// For each set of continuation bytes among eight, the places of the other
// bytes in order, then 0x80 (a zero byte) for the rest.
constexpr auto compaction = [] {
  std::array<uint64_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m) {
    uint64_t places = 0;
    unsigned n = 0;
    for (unsigned j = 0; j < 8; ++j) {
      if (!(m >> j & 1)) places |= uint64_t{j} << (8 * n++);
    }
    for (; n < 8; ++n) places |= uint64_t{0x80} << (8 * n);
    t[m] = places;
  }
  return t;
}();

// Converts the character that starts at `p` (*p >= 0x80, before the
// window's last byte) as utf8_to_printer does and moves both on.
inline void convert_character(const char*& p, char*& o, const char* window_end,
                              const charset_forms* forms) {
  // Two-byte characters, and three-byte ones below form_table_end, take
  // their form from the table.
  const unsigned c0 = static_cast<unsigned char>(p[0]);
  const unsigned c1 = static_cast<unsigned char>(p[1]);
  unsigned cp = 0, taken = 0;
  if (c0 - 0xC2 < 0xE0 - 0xC2 && (c1 & 0xC0) == 0x80) {
    cp = (c0 & 0x1F) << 6 | (c1 & 0x3F);
    taken = 2;
  } else if (c0 - 0xE0 < 3 && (c1 & 0xC0) == 0x80 && (c0 > 0xE0 || c1 >= 0xA0) &&
             window_end - p > 2 && (static_cast<unsigned char>(p[2]) & 0xC0) == 0x80) {
    cp = (c0 & 0x0F) << 12 | (c1 & 0x3F) << 6 | (static_cast<unsigned char>(p[2]) & 0x3F);
    taken = cp < form_table_end ? 3 : 0;
  }
  if (taken) {
    const uint32_t f = forms->form[cp];
    std::memcpy(o, &f, 4);
    o += f >> 24 & 3;
    p += taken;
    return;
  }
  const char_converted c = utf8_char_to_set(p, window_end, forms, o);
  p += c.taken;
  o += c.written;
}

// After a block, converts the character at `p` that ended it, unless it is
// the window's last byte or, for a line's text, a control byte; false then.
template <bool controls_are_text>
inline bool convert_after_block(const char*& p, char*& o, const char* window_end,
                                const charset_forms* forms) {
  if (p >= window_end - 1) return false;
  const unsigned c = static_cast<unsigned char>(*p);
  if (c >= 0x80) {
    convert_character(p, o, window_end, forms);
  } else if (controls_are_text) {
    *o++ = *p++;
  } else if (c < 14) {
    return false;
  }
  return true;
}

// Where a conversion stopped, in the text and in the output.
struct text_and_output {
  const char* text;
  char* output;
};

// Converts the text from `p` on, sixteen bytes at a time where each byte
// of a block is text (14 to 0x7F) or belongs to a two-byte sequence whose
// form is one byte: the other bytes, continuation bytes dropped, are moved
// together and each sequence's lead byte replaced by the form. Any other
// character but a control byte is converted alone. Stops before a control
// byte or the window's last byte; returns where it stopped in the text and
// in the output, which starts at `o`.
template <bool controls_are_text>
__attribute__((target("ssse3,popcnt"))) text_and_output convert_blocks(const char* p,
                                                                       const char* window_end,
                                                                       char* o,
                                                                       const charset_forms* forms) {
  const uint8_t* const two_byte = forms->two_byte;
  const char* const run_end = window_end - 1;
  while (p < run_end) {
    const size_t left = static_cast<size_t>(window_end - p);
    const __m128i v = load16(p);
    const unsigned inside = left >= 16 ? 0xFFFF : (1u << left) - 1;
    const unsigned text = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpgt_epi8(v, _mm_set1_epi8(controls_are_text ? -1 : 13))));
    const unsigned cont =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
    const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2)));
    const unsigned lead = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(0xDF - 0xC2)), t)));
    // The block ends at the first byte that is not of these kinds, or that
    // is a continuation byte without a lead before it, or that should be
    // one and is not; a lead byte just before that end is left out.
    const unsigned bad = (~((text | cont | lead) & inside) | (cont ^ lead << 1)) & 0xFFFF;
    const unsigned whole = bad ? static_cast<unsigned>(__builtin_ctz(bad)) : 16;
    unsigned n = whole - (whole > 0 && (lead >> (whole - 1) & 1));
    const unsigned low = cont & 0xFF, high = cont >> 8 & 0xFF;
    const __m128i first =
        _mm_shuffle_epi8(v, _mm_cvtsi64_si128(static_cast<long long>(compaction[low])));
    const __m128i second = _mm_shuffle_epi8(
        v, _mm_add_epi8(_mm_cvtsi64_si128(static_cast<long long>(compaction[high])),
                        _mm_set1_epi8(8)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 8 - __builtin_popcount(low)), second);
    // The k-th lead byte of the block, at i, stands after k continuation
    // bytes: its form goes to i - k.
    bool other = false;  // a two-byte character whose form is not one byte
    unsigned k = 0;
    for (unsigned leads = lead & ((1u << n) - 1); leads; leads &= leads - 1, ++k) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(leads));
      uint16_t pair;
      std::memcpy(&pair, p + i, 2);
      const uint8_t form = two_byte[pair & 0x3F1F];
      if (form == 0) [[unlikely]] {
        n = i;
        other = true;
        break;
      }
      o[i - k] = static_cast<char>(form);
    }
    o += n - k;
    p += n;
    if (whole == 16 && !other) continue;
    if (!convert_after_block<controls_are_text>(p, o, window_end, forms)) break;
  }
  return {p, o};
}

// Lane i of a register moved to lane i + by; the lanes below `by` take
// lane 0's byte.
template <int by>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i lanes_up(__m512i v) {
  alignas(64) static constexpr auto from = [] {
    std::array<uint8_t, 64> t{};
    for (int i = 0; i < 64; ++i) t[i] = static_cast<uint8_t>(i < by ? 0 : i - by);
    return t;
  }();
  return _mm512_maskz_permutexvar_epi8(~uint64_t{0}, _mm512_load_si512(from.data()), v);
}

// Converts the text from `p` on as convert_blocks does, sixty-four bytes
// at a time, where each byte of a block is text or belongs to a two-byte
// sequence of U+0080 to U+017F or a three-byte one of U+2000 to U+203F
// whose form fits in the sequence's bytes. The form's bytes take the
// places of the sequence's, then the places left over and the bytes of
// the other continuation lanes are dropped.
template <bool controls_are_text>
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi"))) text_and_output
convert_blocks64(const char* p, const char* window_end, char* o, const charset_forms* forms) {
  const uint8_t* const a = forms->latin[0];
  const uint8_t* const b = forms->latin[1];
  const __m512i first0 = _mm512_load_si512(a), first1 = _mm512_load_si512(a + 64),
                first2 = _mm512_load_si512(a + 128), first3 = _mm512_load_si512(a + 192);
  const __m512i second0 = _mm512_load_si512(b), second1 = _mm512_load_si512(b + 64),
                second2 = _mm512_load_si512(b + 128), second3 = _mm512_load_si512(b + 192);
  const __m512i punctuation0 = _mm512_load_si512(forms->punctuation[0]),
                punctuation1 = _mm512_load_si512(forms->punctuation[1]),
                punctuation2 = _mm512_load_si512(forms->punctuation[2]);
  const char* const run_end = window_end - 1;
  while (p < run_end) {
    const size_t left = static_cast<size_t>(window_end - p);
    const __m512i v = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __m512i after = _mm512_loadu_si512(p + 2);
    const uint64_t inside = left >= 64 ? ~uint64_t{0} : (uint64_t{1} << left) - 1;
    const uint64_t text = _mm512_cmpgt_epi8_mask(v, _mm512_set1_epi8(controls_are_text ? -1 : 13));
    const uint64_t cont = _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8(-64));
    const __m512i from_c2 = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xC2)));
    const uint64_t lead2 = _mm512_cmplt_epu8_mask(from_c2, _mm512_set1_epi8(4));
    const uint64_t lead3 = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE2))) &
                           _mm512_cmpeq_epi8_mask(next, _mm512_set1_epi8(static_cast<char>(0x80))) &
                           _mm512_cmplt_epi8_mask(after, _mm512_set1_epi8(-64));
    const uint64_t lead = lead2 | lead3;
    // The block ends at the first byte that is not of these kinds, or that
    // is a continuation byte where none is due or not one where one is; a
    // sequence that the end cuts is left out.
    const uint64_t due = lead << 1 | lead3 << 2;
    const uint64_t bad = ~((text | cont | lead) & inside) | (cont ^ due);
    const unsigned whole = bad ? static_cast<unsigned>(__builtin_ctzll(bad)) : 64;
    // At a lead lane, U+0080 + index: the lead's distance from 0xC2 in bits
    // 6 and 7, the continuation's low six bits below.
    const __m512i index =
        _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(from_c2, 6), _mm512_set1_epi8(-64)),
                        _mm512_and_si512(next, _mm512_set1_epi8(0x3F)));
    const uint64_t upper = _mm512_movepi8_mask(index);
    const __m512i first = _mm512_mask_permutexvar_epi8(
        _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(first0, index, first1),
                               _mm512_permutex2var_epi8(first2, index, first3)),
        lead3, after, punctuation0);
    const __m512i second = _mm512_mask_permutexvar_epi8(
        _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(second0, index, second1),
                               _mm512_permutex2var_epi8(second2, index, second3)),
        lead3, after, punctuation1);
    const __m512i third = _mm512_maskz_permutexvar_epi8(lead3, after, punctuation2);
    const uint64_t before_end = whole == 64 ? ~uint64_t{0} : (uint64_t{1} << whole) - 1;
    // A sequence whose form does not fit ends the block before it.
    const uint64_t other = _mm512_mask_testn_epi8_mask(lead & before_end, first, first);
    unsigned n = whole;
    if (other) {
      n = static_cast<unsigned>(__builtin_ctzll(other));
    } else if (n > 0 && (lead >> (n - 1) & 1)) {
      n -= 1;
    } else if (n > 1 && (lead3 >> (n - 2) & 1)) {
      n -= 2;
    }
    const uint64_t seconds = _mm512_mask_test_epi8_mask(lead, second, second) << 1;
    const uint64_t thirds = _mm512_mask_test_epi8_mask(lead3, third, third) << 2;
    const uint64_t kept =
        (~cont | seconds | thirds) & (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1);
    __m512i converted = _mm512_mask_blend_epi8(lead, v, first);
    converted = _mm512_mask_mov_epi8(converted, seconds, lanes_up<1>(second));
    converted = _mm512_mask_mov_epi8(converted, thirds, lanes_up<2>(third));
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, converted));
    o += __builtin_popcountll(kept);
    p += n;
    if (whole == 64 && !other) continue;
    if (!convert_after_block<controls_are_text>(p, o, window_end, forms)) break;
  }
  return {p, o};
}

// The characters from `p` on that are text or two-byte sequences, up to
// the next control byte, the byte before the window's end or the first
// character of another kind, which is converted alone, in blocks of
// sixteen or a character at a time. Only for lines that cannot reach the
// expansion limit.
inline void convert_run(const char*& p, char*& o, const char* window_end,
                        const charset_forms* forms, utf8_block blocks) {
  const char* const run_end = window_end - 1;  // a sequence's second byte lies inside
  do {
    if (blocks == utf8_block::sixteen) {
      const text_and_output to = convert_blocks<false>(p, window_end, o, forms);
      p = to.text;
      o = to.output;
      if (p >= run_end) return;
    }
    const unsigned c0 = static_cast<unsigned char>(p[0]);
    if (c0 < 0x80) {
      // Text bytes up to the next control or upper byte, sixteen at a time.
      const __m128i v = load16(p);
      store16(o, v);
      const size_t left = static_cast<size_t>(window_end - p);
      unsigned special = low_controls_or_high(v);
      if (left < 16) special |= 1u << left;
      const unsigned k = special ? static_cast<unsigned>(__builtin_ctz(special)) : 16;
      if (k == 0) return;  // a control byte
      p += k;
      o += k;
      continue;
    }
    convert_character(p, o, window_end, forms);
  } while (p < run_end);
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

// layout_file_line for bytes as they are (forms == nullptr) or for UTF-8
// converted into the set of `forms` on the way.
template <bool utf8>
line_taken lay_out(run_state* rs, const kept_header* kept, const char* const text,
                   const size_t window, const charset_forms* forms) {
  out_stream* const d = &rs->destination;
  char* o = line_position(d);
  if (rs->line_count > 0) o = margin_at(rs, o);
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
  [[maybe_unused]] const bool wide = utf8 && rs->utf8_blocks == utf8_block::sixty_four;
  // In blocks of sixty-four a line goes into the blocks from its start when
  // the one before had characters beyond ASCII, as lines of such a text
  // mostly do; other lines are copied until their first character. The
  // blocks stop at a control byte (at_rule), which the loop then takes in
  // its place without looking for it again.
  [[maybe_unused]] bool at_rule = false;
  // Whether the line has characters beyond ASCII, for the next line and
  // the file's print job (rs->utf8_line_had_characters). Taken from the
  // blocks, a line whose characters all keep their length counts as one
  // without.
  [[maybe_unused]] bool had_characters = false;
  if (wide && rs->utf8_line_had_characters && window > 1) {
    const text_and_output to = convert_blocks64<false>(p, window_end, o, forms);
    had_characters = to.text - p != to.output - o;
    p = to.text;
    o = to.output;
    at_rule = window_end - p > 1;
  }
  for (;;) {
    char c;
    if (utf8 && at_rule) {
      at_rule = false;
      c = *p;
      *o = c;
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
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(controls));
      [[maybe_unused]] const char* const copied_from = p;
      [[maybe_unused]] char* const copied_to = o;
      p += k;
      o += k;
      c = *p;
      if (utf8 && static_cast<unsigned char>(c) >= 0x80) {
        had_characters = true;
        if (careful || window_end - p <= 1) {
          const size_t produced = at(o) - base;
          const char_converted converted = utf8_char_to_set(p, window_end, forms, o);
          p += converted.taken;
          if (produced + converted.written > limit) {
            o += limit - produced;  // the bytes the limit still takes
            stop = p;
          } else {
            o += converted.written;
            stop = stop_for(p, window_end, at(o) - base);
          }
          continue;
        }
        if (!wide) {
          convert_run(p, o, window_end, forms, rs->utf8_blocks);
          continue;
        }
        // The bytes copied before p are text, which the blocks take as well:
        // starting where the copy started, they need not wait for the place
        // of the first character.
        const text_and_output to = convert_blocks64<false>(copied_from, window_end, copied_to, forms);
        p = to.text;
        o = to.output;
        at_rule = window_end - p > 1;
        continue;
      }
    }
    if (c == '\n') {
      o[0] = '\r';
      o[1] = '\n';
      o += 2;
      ++p;
      if (++rs->line_count == rs->lines_per_page) [[unlikely]]
        o = break_page_at(rs, kept, o);
      set_position(d, o);
      if (utf8) rs->utf8_line_had_characters = had_characters;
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
    } else if (c == '\r') {
      const uintptr_t produced = at(o) - base + 1;
      ++p;
      ++o;
      if (utf8) skip_empty(p, stop, window_end, forms, produced);
      if (!(p < stop && *p == '\n')) o = margin_at(rs, o);
      cell = at(o);
      base = at(o) - produced;
    } else if (c == '\f') {
      // Not written, but a column of the text all the same.
      const uintptr_t column = at(o) - cell + 1;
      const uintptr_t produced = at(o) - base + 1;
      ++p;
      if (produced > 1 || rs->line_count > 0) o = break_page_at(rs, kept, o);
      if (utf8) skip_empty(p, stop, window_end, forms, produced);
      if (p < stop && *p == '\r') {
        ++p;
        cell = at(o);
        base = at(o) - (produced + 1);
      } else {
        o = margin_at(rs, o);
        cell = at(o) - column;
        base = at(o) - produced;
      }
    } else if (c == '\0') {
      set_position(d, o);
      if (utf8) rs->utf8_line_had_characters = had_characters;
      return rest_of_line(text, p, window_end);
    } else {  // the other control bytes are text
      ++p;
      ++o;
    }
  }
  set_position(d, o);
  if (utf8) rs->utf8_line_had_characters = had_characters;
  if (stop < window_end) return rest_of_line(text, stop, window_end);
  return {window, window};
}

// The UTF-8 layout on its own, so that the byte layout's registers do not
// pay for it.
[[gnu::noinline]] line_taken lay_out_utf8(run_state* rs, const kept_header* kept, const char* text,
                                          size_t window, const charset_forms* forms) {
  // A piece of a longer line never ends inside a character: one that would
  // straddle the cut starts the next piece.
  if (window == line_piece && static_cast<unsigned char>(text[window - 1]) >= 0x80)
    window = utf8_whole_prefix(text, window);
  return lay_out<true>(rs, kept, text, window, forms);
}

}  // namespace

line_taken layout_file_line(run_state* rs, const kept_header* kept, const char* text, size_t window,
                            const charset_forms* utf8) {
  if (utf8) [[unlikely]]
    return lay_out_utf8(rs, kept, text, window, utf8);
  return lay_out<false>(rs, kept, text, window, nullptr);
}

size_t convert_utf8_text(const char* text, size_t n, char* out, const charset_forms* forms,
                         utf8_block blocks) {
  const char* p = text;
  const char* const end = text + n;
  char* o = out;
  if (blocks != utf8_block::character && n > 1) {
    const text_and_output to = blocks == utf8_block::sixty_four
                                   ? convert_blocks64<true>(p, end, o, forms)
                                   : convert_blocks<true>(p, end, o, forms);
    p = to.text;
    o = to.output;
  }
  while (p < end) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      if (end - p > 1) {
        convert_character(p, o, end, forms);
      } else {
        const char_converted c = utf8_char_to_set(p, end, forms, o);
        p += c.taken;
        o += c.written;
      }
      continue;
    }
    // Bytes below 0x80 up to the next one above, sixteen at a time.
    const __m128i v = load16(p);
    store16(o, v);
    const size_t left = static_cast<size_t>(end - p);
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (left < 16) high |= 1u << left;
    const unsigned k = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16;
    p += k;
    o += k;
  }
  return static_cast<size_t>(o - out);
}

}  // namespace qv
