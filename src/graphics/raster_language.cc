// SPDX-License-Identifier: Apache-2.0
#include "graphics/raster_language.h"

#include <cmath>

#include "graphics/escp_graphics.h"
#include "graphics/proprinter_graphics.h"

namespace qv::graphics {

namespace {

int form_units(sheet_size sheet) {
  return static_cast<int>(std::lround(sheet.height * feed_units));
}

void escp_start(raster_state& s, sheet_size sheet, std::string& out) {
  s.sheet = sheet;
  escp_job_start(form_units(sheet), out);
}
void proprinter_start(raster_state& s, sheet_size sheet, std::string& out) {
  s.sheet = sheet;
  proprinter_job_start(form_units(sheet), out);
}
void escp_page(raster_state& s, std::size_t width, std::string&) {
  dot_page_start(s.dots, escp_language, width);
}
void proprinter_page(raster_state& s, std::size_t width, std::string&) {
  dot_page_start(s.dots, proprinter_language, width);
}
void dot_line(raster_state& s, const std::uint8_t* line, std::string& out) {
  dot_page_line(s.dots, line, out);
}
void escp_end(raster_state& s, std::string& out) {
  dot_page_end(s.dots, out);
  escp_page_end(out);
}
void proprinter_end(raster_state& s, std::string& out) {
  dot_page_end(s.dots, out);
  proprinter_page_end(out);
}
void dot_job_end(raster_state&, std::string&) {}

void pcl_start(raster_state& s, sheet_size sheet, std::string& out) {
  s.sheet = sheet;
  pcl_job_start(pcl_sheet_of(sheet), out);
}
void pcl_page_begin(raster_state& s, std::size_t width, std::string& out) {
  pcl_page_start(s.pcl, pcl_sheet_of(s.sheet), width, out);
}
void pcl_line(raster_state& s, const std::uint8_t* line, std::string& out) {
  pcl_page_line(s.pcl, line, out);
}
void pcl_end(raster_state& s, std::string& out) { pcl_page_end(s.pcl, out); }
void pcl_finish(raster_state&, std::string& out) { pcl_job_end(out); }

}  // namespace

const raster_language raster_languages[family_count] = {
    {escp_dpi_x, escp_dpi_y, escp_max_columns, escp_start, escp_page, dot_line, escp_end,
     dot_job_end},
    {pcl_dpi, pcl_dpi, pcl_max_line, pcl_start, pcl_page_begin, pcl_line, pcl_end, pcl_finish},
    {proprinter_dpi_x, proprinter_dpi_y, proprinter_max_columns, proprinter_start, proprinter_page,
     dot_line, proprinter_end, dot_job_end},
};
static_assert(static_cast<int>(family_id::epson) == 0 && static_cast<int>(family_id::hp) == 1 &&
                  static_cast<int>(family_id::ibm) == 2,
              "raster_languages is in the families' order");

const pcl_sheet& pcl_sheet_of(sheet_size sheet) {
  return std::fabs(sheet.width - 210 / 25.4) < 0.05 ? pcl_a4 : pcl_letter;
}

}  // namespace qv::graphics
