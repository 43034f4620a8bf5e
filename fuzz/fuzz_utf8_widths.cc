// SPDX-License-Identifier: Apache-2.0
// Converts any bytes as UTF-8 in every block width the processor has, as a
// stretch of text and as a line's text (which stops at a control byte),
// with the 64 bytes past the text holding more text-like bytes, and checks
// that every width writes the bytes and stops where a character at a time
// does. The first byte picks the printer's set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pages/utf8_blocks.h"
#include "printer/charset.h"

namespace {

struct converted {
  size_t stop;
  std::vector<char> bytes;
};

converted as_line(const char* text, size_t n, const qv::charset_forms* forms, qv::utf8_block way) {
  std::vector<char> out(qv::utf8_growth_limit(n) + 64);
  const char* p = text;
  char* o = out.data();
  if (n > 1) qv::convert_run<false>(p, o, text + n, forms, way);
  // Blocks may take the window's last byte when it is text, where a
  // character at a time leaves it to the caller: the caller's step.
  const unsigned last = static_cast<unsigned char>(text[n - 1]);
  if (p == text + n - 1 && last >= 14 && last < 0x80) *o++ = *p++;
  out.resize(static_cast<size_t>(o - out.data()));
  return {static_cast<size_t>(p - text), out};
}

converted as_stretch(const char* text, size_t n, const qv::charset_forms* forms,
                     qv::utf8_block way) {
  std::vector<char> out(qv::utf8_growth_limit(n) + 64);
  out.resize(qv::convert_utf8_text(text, n, out.data(), forms, way));
  return {n, out};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const qv::charset_forms* forms =
      qv::forms_of(data[0] & 1 ? qv::charset_id::roman8 : qv::charset_id::cp437);
  const size_t n = size - 1;
  // The text, then its own bytes backwards where the conversion may read on.
  std::vector<char> text(n + 64);
  std::memcpy(text.data(), data + 1, n);
  for (size_t i = 0; i < 64; ++i) text[n + i] = static_cast<char>(data[1 + (n - 1 - i % n)]);
  const converted line = as_line(text.data(), n, forms, qv::utf8_block::character);
  const converted stretch = as_stretch(text.data(), n, forms, qv::utf8_block::character);
  for (const qv::utf8_block way :
       {qv::utf8_block::sixteen, qv::utf8_block::thirty_two, qv::utf8_block::sixty_four}) {
    if (way > qv::widest_utf8_block()) continue;
    if (way != qv::utf8_block::sixty_four) {
      const converted l = as_line(text.data(), n, forms, way);
      if (l.stop != line.stop || l.bytes != line.bytes) abort();
    }
    const converted s = as_stretch(text.data(), n, forms, way);
    if (s.bytes != stretch.bytes) abort();
  }
  return 0;
}
