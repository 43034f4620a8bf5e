// SPDX-License-Identifier: Apache-2.0
#include "printer/profiles.h"

#include <cstring>

namespace qv {

void reset_printer_profile(printer_profile* p) {
  p->family = &family_of(family_id::epson);
  p->lines_per_page = 0;
  p->page_start[0] = p->fresh_page_start[0] = p->body_start[0] = p->page_end[0] = '\0';
}

void select_printer(printer_profile* p, out_stream* console, const printer_family& f) {
  p->family = &f;
  out_text(console, f.name_line);
  out_text(console, "\n");
}

void write_page_string(out_stream* destination, const char* page_string) {
  out_raw(destination, page_string, std::strlen(page_string));
}

int setup_printer(printer_profile* p, out_stream* console, out_stream* destination,
                  int16_t lines_per_page) {
  p->lines_per_page = lines_per_page;
  if (p->lines_per_page < 8) {
    out_text(console, "Not enough lines to print on !\n");
    return 255;
  }
  family_bytes bytes;
  p->family->build(p->lines_per_page, &bytes);
  out_raw(destination, bytes.setup, bytes.setup_length);
  std::memcpy(p->page_start, bytes.page_start, sizeof p->page_start);
  std::memcpy(p->fresh_page_start, bytes.fresh_page_start, sizeof p->fresh_page_start);
  std::memcpy(p->body_start, bytes.body_start, sizeof p->body_start);
  std::memcpy(p->page_end, bytes.page_end, sizeof p->page_end);
  return 0;
}

}  // namespace qv
