// SPDX-License-Identifier: Apache-2.0
#include "printer/charset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace qv {

namespace {

struct plain_form {
  uint32_t code_point;
  const char* text;
};

#include "printer/charset_tables.inc"

// A decoded sequence: its length, and 0 for a bad byte, or the negative
// count of bytes present of a sequence cut short by the end.
struct decoded {
  int length;
  uint32_t code_point;
};

decoded decode(const unsigned char* p, const unsigned char* end) {
  const unsigned c = p[0];
  if (c < 0x80) return {1, c};
  int need;
  uint32_t cp;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {0, 0};
  }
  for (int i = 1; i <= need; ++i) {
    if (p + i == end) return {-i, 0};
    const unsigned b = p[i];
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return {0, 0};
    cp = cp << 6 | (b & 0x3F);
  }
  return {need + 1, cp};
}

// Everything from here to the forms' tables is evaluated by the compiler:
// the tables are data of the program, ready at its start.
using reverse_table = std::array<std::pair<uint16_t, uint8_t>, 128>;

constexpr reverse_table make_reverse(const uint16_t* high) {
  reverse_table t{};
  for (int i = 0; i < 128; ++i) t[i] = {high[i], static_cast<uint8_t>(0x80 + i)};
  std::sort(t.begin(), t.end());
  return t;
}

constexpr reverse_table cp437_reverse = make_reverse(cp437_high);
constexpr reverse_table roman8_reverse = make_reverse(roman8_high);

constexpr const char* plain_form_of(uint32_t code_point) {
  const plain_form* end = plain_forms + sizeof plain_forms / sizeof plain_forms[0];
  const plain_form* f =
      std::lower_bound(plain_forms, end, code_point,
                       [](const plain_form& a, uint32_t cp) { return a.code_point < cp; });
  return f != end && f->code_point == code_point ? f->text : nullptr;
}

constexpr int set_byte(uint32_t code_point, charset_id set) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  const reverse_table& t = set == charset_id::roman8 ? roman8_reverse : cp437_reverse;
  if (code_point > 0xFFFF) return -1;
  const auto key = static_cast<uint16_t>(code_point);
  auto it = std::lower_bound(t.begin(), t.end(), std::pair<uint16_t, uint8_t>{key, 0});
  return it != t.end() && it->first == key ? it->second : -1;
}

// Writes the form of a valid code point of 0x80 or above in `set`; returns
// its length, at most 3.
constexpr size_t write_form(uint32_t code_point, charset_id set, char* out) {
  const int byte = set_byte(code_point, set);
  if (byte >= 0) {
    *out = static_cast<char>(byte);
    return 1;
  }
  const char* plain = plain_form_of(code_point);
  if (!plain) plain = "?";
  size_t k = 0;
  for (; plain[k]; ++k) out[k] = plain[k];
  return k;
}

// A form as charset_forms::form holds it.
constexpr uint32_t packed_form(const char* text) {
  uint32_t form = 1u << 31;
  size_t k = 0;
  for (; text[k]; ++k) form |= uint32_t{static_cast<unsigned char>(text[k])} << (8 * k);
  return form | static_cast<uint32_t>(k) << 24;
}

// The forms as write_form gives them, each table entered once: "?" where
// nothing else is, over it the plain forms, over those the set's own bytes
// (the lowest byte of a character that the set has twice).
constexpr charset_forms make_forms(charset_id set) {
  charset_forms t{};
  t.set = set;
  for (uint32_t cp = 0x80; cp < form_table_end; ++cp) t.form[cp] = packed_form("?");
  for (const plain_form& f : plain_forms) {
    if (f.code_point >= 0x80 && f.code_point < form_table_end)
      t.form[f.code_point] = packed_form(f.text);
  }
  const uint16_t* high = set == charset_id::roman8 ? roman8_high : cp437_high;
  for (int i = 127; i >= 0; --i) {
    if (high[i] >= 0x80 && high[i] < form_table_end)
      t.form[high[i]] = 1u << 31 | 1u << 24 | static_cast<uint32_t>(0x80 + i);
  }
  for (uint32_t cp = 0x80; cp < form_table_end; ++cp) {
    const uint32_t form = t.form[cp];
    const uint32_t k = form >> 24 & 3;
    if (cp < 0x800) {
      const uint16_t pair = k > 2 ? 0xFFFF : static_cast<uint16_t>(form & 0xFFFF);
      t.pair_form[(cp & 0x3F) << 8 | cp >> 6] = pair;
      t.pair_form_by_code[cp] = pair;
    }
    for (uint32_t i = 0; i < k; ++i) {
      const auto byte = static_cast<uint8_t>(form >> (8 * i));
      if (cp < 0x180 && k <= 2) t.latin[i][cp - 0x80] = byte;
      if (cp - 0x2000 < 0x40) t.punctuation[i][cp - 0x2000] = byte;
    }
  }
  return t;
}

constexpr charset_forms cp437_forms = make_forms(charset_id::cp437);
constexpr charset_forms roman8_forms = make_forms(charset_id::roman8);

}  // namespace

const charset_forms* forms_of(charset_id set) {
  return set == charset_id::roman8 ? &roman8_forms : &cp437_forms;
}

char_converted utf8_char_to_set(const char* p, const char* end, const charset_forms* forms,
                                char* out) {
  const decoded d = decode(reinterpret_cast<const unsigned char*>(p),
                           reinterpret_cast<const unsigned char*>(end));
  if (d.length <= 0) {
    *out = '?';
    return {1, 1};
  }
  const auto taken = static_cast<uint32_t>(d.length);
  if (d.code_point < form_table_end) {
    const uint32_t form = forms->form[d.code_point];
    std::memcpy(out, &form, 4);
    return {taken, form >> 24 & 3};
  }
  return {taken, static_cast<uint32_t>(write_form(d.code_point, forms->set, out))};
}

size_t utf8_to_printer(const char* src, size_t n, charset_id set, char* dst) {
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  const auto* end = p + n;
  char* out = dst;
  while (p < end) {
    if (*p < 0x80) {
      *out++ = static_cast<char>(*p++);
      continue;
    }
    const decoded d = decode(p, end);
    if (d.length <= 0) {
      *out++ = '?';
      ++p;
      continue;
    }
    p += d.length;
    out += write_form(d.code_point, set, out);
  }
  *out = '\0';
  return static_cast<size_t>(out - dst);
}

size_t utf8_whole_prefix(const char* src, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  const auto* end = p + n;
  // Only the last three bytes can start a sequence that is still open.
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char* start = end - back;
    if ((*start & 0xC0) == 0x80) continue;  // a continuation byte
    if (*start >= 0xC2 && decode(start, end).length < 0) return n - back;
    break;
  }
  return n;
}

size_t utf8_clean(const char* src, size_t n, char* dst, size_t* characters) {
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  const auto* end = p + n;
  char* out = dst;
  size_t count = 0;
  while (p < end) {
    const decoded d = decode(p, end);
    ++count;
    if (d.length <= 0) {
      *out++ = '?';
      ++p;
      continue;
    }
    std::memcpy(out, p, static_cast<size_t>(d.length));
    out += d.length;
    p += d.length;
  }
  *out = '\0';
  *characters = count;
  return static_cast<size_t>(out - dst);
}

}  // namespace qv
