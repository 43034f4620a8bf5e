// SPDX-License-Identifier: Apache-2.0
#include "printer/profiles.h"

#include <cstring>

#include "platform/services.h"

namespace qv {

void select_printer(run_state* rs, const printer_family& f) {
  rs->family = &f;
  rs->ruler[f.ruler_columns] = '\0';
  out_text(&rs->console, f.name_line);
  out_text(&rs->console, "\n");
}

void write_page_string(out_stream* destination, const char* page_string) {
  out_raw(destination, page_string, std::strlen(page_string));
}

int setup_printer(run_state* rs, out_stream* destination, int16_t lines_per_page,
                  bool first_sheet_fresh) {
  rs->lines_per_page = lines_per_page;
  if (rs->lines_per_page < 8) {
    out_text(&rs->console, "Not enough lines to print on !\n");
    return 255;
  }
  family_bytes bytes;
  rs->family->build(rs->lines_per_page, &bytes);
  out_raw(destination, bytes.setup, bytes.setup_length);
  std::memcpy(rs->page_start, bytes.page_start, sizeof rs->page_start);
  std::memcpy(rs->fresh_page_start, bytes.fresh_page_start, sizeof rs->fresh_page_start);
  std::memcpy(rs->body_start, bytes.body_start, sizeof rs->body_start);
  std::memcpy(rs->page_end, bytes.page_end, sizeof rs->page_end);
  rs->fresh_sheet = first_sheet_fresh || rs->family->fresh_sheet_skips_ff;
  return 0;
}

}  // namespace qv
