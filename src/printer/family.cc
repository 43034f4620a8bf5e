// SPDX-License-Identifier: Apache-2.0
#include "printer/family.h"

#include <cstdio>
#include <cstring>

namespace qv {

namespace {

constexpr char esc = 27;

// Epson and IBM Proprinter: the family's pitch pair, the page length of 88
// lines of 1/8 inch and vertical tab stops at lines 6 and 86 (0.75 and 10.75
// inches). The set-up leaves 1/8-inch lines in force, so that the header of
// every page, the first included, stands above the stop at 0.75 inch; the
// body's spacing comes with body_start.
void build_dot_matrix(char pitch, int lines_per_page, family_bytes* out) {
  const char setup[] = {esc, '0', esc, pitch, esc, 'C', 'X', esc, 'B', 6, 'V', 0};
  std::memcpy(out->setup, setup, sizeof setup);
  out->setup_length = sizeof setup;
  const char n = static_cast<char>(dot_matrix_spacing(lines_per_page));
  const char start[] = {12, 0};
  const char body[] = {11, esc, '3', n, 0};
  const char end[] = {esc, '0', 11, 13, 0};
  std::memcpy(out->page_start, start, sizeof start);
  out->fresh_page_start[0] = '\0';  // a fresh sheet needs no form feed
  std::memcpy(out->body_start, body, sizeof body);
  std::memcpy(out->page_end, end, sizeof end);
}

void build_epson(int lines_per_page, family_bytes* out) {
  build_dot_matrix('M', lines_per_page, out);
}
void build_ibm(int lines_per_page, family_bytes* out) {
  build_dot_matrix(':', lines_per_page, out);
}

// HP LaserJet. The horizontal motion index of 6.25/120 inch (19.2 columns an
// inch) comes after the font selection, which resets it, and before the left
// margin, which is counted in it: the margin and 145 columns then fit the
// logical page of Letter and A4. Perforation skip is off, so a body that
// fills the text area does not eject the sheet before its footer. Vertical
// positions count from the top margin (0.5 inch): the body at 0.75 inch
// below it, the footer at 10.25 inches below it, 10.75 inches on the sheet.
// Every position starts at the left margin (CR), and every page's header is
// placed at 8 lines an inch whatever the body's spacing.
void build_laserjet(int lines_per_page, family_bytes* out) {
  const char setup[] =
      "\033E\033&l0O\033&l8D\033(8U\033(s0p16.66h8.5v0s-1b0T\033&k6.25H\033&a4L\033&l0L";
  std::memcpy(out->setup, setup, sizeof setup - 1);
  out->setup_length = sizeof setup - 1;
  std::snprintf(out->page_start, sizeof out->page_start, "\r\f\033&l8D");
  std::snprintf(out->fresh_page_start, sizeof out->fresh_page_start, "\r\033&l8D");
  std::snprintf(out->body_start, sizeof out->body_start, "\033&a540V\r\033&l%dC",
                laserjet_motion_index(lines_per_page));
  std::snprintf(out->page_end, sizeof out->page_end, "\033&l8D\033&a7380V\r");
}

constexpr const char* escp_sets[] = {"ESC/P", "ESCP", "ESCP9", nullptr};
constexpr const char* pcl_sets[] = {"PCL", nullptr};
constexpr const char* proprinter_sets[] = {"PPR", "PROPRINTER", nullptr};

}  // namespace

constexpr printer_family families[family_count] = {
    {family_id::epson,
     "epson",
     "EPSON printer\n",
     96,
     96,
     true,
     false,
     charset_id::cp437,
     "\033t\001\0336",  // ESC t 1, the graphics table; ESC 6, 0x80-0x9F printable
     build_epson,
     {0.0, 0.75, 10.75, 0.0, 12.0},
     printer_language::escp,
     "quivan_epson",
     "Epson ESC/P dot-matrix (QUIVAN text)",
     "application/vnd.quivan.escp",
     "CMD:ESC/P;",
     escp_sets,
     "custom_continuous_8.5x11in",
     true,
     false,
     2,
     {0, 36, 0, 0},   // an 8-inch line on an 8.5-inch form
     {0, 19, 0, 0}},  // and on a 8.27-inch one
    {family_id::hp,
     "hp",
     "HP LaserJet printer\n",
     140,
     145,
     false,
     true,
     charset_id::roman8,
     "",  // ESC ( 8U in the set-up
     build_laserjet,
     {0.59375, 1.25, 10.75, 0.25 + 4 / 19.2, 19.2},
     printer_language::pcl,
     "quivan_hp",
     "HP LaserJet PCL (QUIVAN text)",
     "application/vnd.hp-PCL",
     "CMD:PCL;",
     pcl_sets,
     "na_letter_8.5x11in",
     false,
     true,
     8,
     {18, 18, 12, 12},         // the logical page, 0.25 inch each side
     {17.04, 16.84, 12, 12}},  // 71 dots at 300 dpi
    {family_id::ibm,
     "ibm",
     "IBM PROPRINTER\n",
     96,
     96,
     true,
     false,
     charset_id::cp437,
     "\0336",  // ESC 6, character set 2
     build_ibm,
     {0.0, 0.75, 10.75, 0.0, 12.0},
     printer_language::proprinter,
     "quivan_ibm",
     "IBM Proprinter (QUIVAN text)",
     "application/vnd.quivan.proprinter",
     "CMD:PPR;",
     proprinter_sets,
     "custom_continuous_8.5x11in",
     true,
     false,
     2,
     {0, 36, 0, 0},   // an 8-inch line on an 8.5-inch form
     {0, 19, 0, 0}},  // and on a 8.27-inch one
};

static_assert(families[0].id == family_id::epson && families[1].id == family_id::hp &&
                  families[2].id == family_id::ibm,
              "the table is in the families' code order");

const printer_family& family_for_choice(const char* value) {
  const char first = value ? value[0] : 'E';
  if (first == 'H' || first == 'h') return family_of(family_id::hp);
  if (first == 'P' || first == 'p') return family_of(family_id::ibm);
  return family_of(family_id::epson);
}

const printer_family* family_by_name(const char* name) {
  for (const printer_family& f : families) {
    if (std::strcmp(f.name, name) == 0) return &f;
  }
  return nullptr;
}

even_margins even_margins_of(const printer_family& family) {
  const unprinted_margins& l = family.letter_margins;
  const unprinted_margins& a = family.a4_margins;
  const auto most = [](double a, double b, double c, double d) {
    double m = a > b ? a : b;
    m = m > c ? m : c;
    return m > d ? m : d;
  };
  // Points to hundredths of a millimetre, rounded up.
  const auto hundredths = [](double points) {
    const double h = points * 2540.0 / 72.0;
    const int whole = static_cast<int>(h);
    return h - whole > 1e-9 ? whole + 1 : whole;
  };
  return {hundredths(most(l.left, l.right, a.left, a.right)),
          hundredths(most(l.top, l.bottom, a.top, a.bottom))};
}

uint8_t dot_matrix_spacing(int lines_per_page) {
  int n = 2106 / lines_per_page;
  if (n < 1) n = 1;
  if (n > 255) n = 255;
  return static_cast<uint8_t>(n);
}

int laserjet_motion_index(int lines_per_page) {
  const int v = 456 / lines_per_page;
  return v < 1 ? 1 : v;
}

}  // namespace qv
