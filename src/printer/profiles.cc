#include "printer/profiles.h"

#include <cstdio>
#include <cstring>

#include "driver/settings.h"
#include "platform/services.h"

namespace qv {

namespace {

constexpr char esc = 27;

struct family {
  const char* name_line;
  int16_t line_width;
  int ruler_columns;
};

constexpr family families[] = {
    {"EPSON printer\n", 96, 96},
    {"HP LaserJet printer\n", 140, ruler_length},
    {"IBM PROPRINTER\n", 96, 96},
};

}  // namespace

void select_printer(run_state* rs) {
  const char* value = os_get_env("QV_PRINTER");
  char choice[30];
  copy_text(choice, sizeof choice, value ? value : "EPSON");
  upper_case(choice);
  int type = printer_epson;
  if (choice[0] == 'H') type = printer_hp;
  if (choice[0] == 'P') type = printer_ibm;

  const family& f = families[type];
  rs->printer_type = static_cast<int16_t>(type);
  rs->line_width = f.line_width;
  rs->ruler[f.ruler_columns] = '\0';
  out_text(&rs->console, f.name_line);
  out_text(&rs->console, "\n");
}

uint8_t dot_matrix_spacing(int lines_per_page) {
  int n = 2106 / lines_per_page;
  if (n < 1) n = 1;
  if (n > 255) n = 255;
  return static_cast<uint8_t>(n);
}

void write_page_string(out_stream* destination, const char* page_string) {
  out_raw(destination, page_string, std::strlen(page_string));
}

int setup_printer(run_state* rs, out_stream* destination, int printer_type,
                  char* page_start, char* body_start, char* page_end) {
  const char* lines = os_get_env("QV_LINES");
  rs->lines_per_page = lines ? parse_setting_number(lines) : 75;
  if (rs->lines_per_page < 8) {
    out_text(&rs->console, "Not enough lines to print on !\n");
    return 255;
  }

  if (printer_type == printer_epson || printer_type == printer_ibm) {
    const uint8_t n = dot_matrix_spacing(rs->lines_per_page);
    rs->body_spacing = n;
    const char pitch = printer_type == printer_epson ? 'M' : ':';
    const char setup[] = {esc, '0', esc, pitch, esc, 'C', 'X', esc, 'B', 6,
                          'V', 0,   esc, '3',   static_cast<char>(n)};
    out_raw(destination, setup, sizeof setup);
    const char start[] = {12, 0};
    const char body[] = {11, esc, '3', static_cast<char>(n), 0};
    const char end[] = {esc, '0', 11, 13, 0};
    std::memcpy(page_start, start, sizeof start);
    std::memcpy(body_start, body, sizeof body);
    std::memcpy(page_end, end, sizeof end);
    return 0;
  }

  if (printer_type == printer_hp) {
    const int v = 456 / rs->lines_per_page;
    rs->body_spacing = static_cast<uint8_t>(v);
    const char setup[] =
        "\033E\033&l0O\033&l8D\033(8U\033(s0p16.66h8.5v0s-1b0T\033&a4L";
    out_raw(destination, setup, sizeof setup - 1);
    std::snprintf(page_start, 30, "\014\033&l8D");
    std::snprintf(body_start, 30, "\033&a540va0H\033&l%dC", v);
    std::snprintf(page_end, 30, "\033&a7668va0H");
    return 0;
  }

  out_text(&rs->console, "Unknown printer type!\n");
  return 255;
}

}  // namespace qv
