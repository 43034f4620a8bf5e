#include "pages/layout.h"

#include <cstdio>
#include <cstring>

#include "driver/settings.h"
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

}  // namespace

void read_offset_setting(run_state* rs) {
  const char* value = os_get_env("QV_OFFSET");
  rs->left_offset = value ? parse_setting_number(value) : 0;
}

void emit_margin(run_state* rs) { out_spaces(&rs->destination, rs->left_offset); }

void page_header(run_state* rs) {
  out_stream* d = &rs->destination;
  const bool dot_matrix = rs->printer_type != printer_hp;
  ++rs->page_number;
  write_page_string(d, rs->page_start);
  if (dot_matrix) out_raw(d, "\033G", 2);
  out_text(d, "print dtg = ");
  out_text(d, rs->print_dtg);
  out_text(d, "\n file dtg = ");
  out_text(d, rs->date_text);
  out_text(d, " ");
  out_text(d, rs->time_text);
  const long name_length = static_cast<long>(std::strlen(rs->file_name));
  out_spaces(d, rs->line_width - 29 - name_length);
  out_text(d, rs->file_name, static_cast<size_t>(name_length));
  out_text(d, "\n");
  out_text(d, rs->ruler);
  out_text(d, "\n");
  if (dot_matrix) {
    const char off[] = {esc, 'H'};
    out_raw(d, off, sizeof off);
    out_text(d, "\n");
  }
  write_page_string(d, rs->body_start);
  rs->line_count = 0;
  emit_margin(rs);
}

void page_footer(run_state* rs) {
  out_stream* d = &rs->destination;
  write_page_string(d, rs->page_end);
  out_spaces(d, rs->line_width - 12);
  char number[40];
  int n = std::snprintf(number, sizeof number, "Page - %lld -",
                        static_cast<long long>(rs->page_number));
  out_text(d, number, static_cast<size_t>(n));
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

}  // namespace qv
