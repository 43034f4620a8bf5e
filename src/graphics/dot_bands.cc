// SPDX-License-Identifier: Apache-2.0
#include "graphics/dot_bands.h"

#include <algorithm>
#include <cstdlib>

namespace qv::graphics {

std::size_t band_columns(const std::uint8_t* const* lines, int count, std::size_t width,
                         std::uint8_t* columns) {
  std::fill(columns, columns + width, std::uint8_t{0});
  std::size_t used = 0;
  for (int k = 0; k < count && k < band_lines; ++k) {
    const std::uint8_t pin = static_cast<std::uint8_t>(0x80u >> k);
    const std::uint8_t* line = lines[k];
    for (std::size_t byte = 0; byte * 8 < width; ++byte) {
      const std::uint8_t dots = line[byte];
      if (!dots) continue;
      for (int bit = 0; bit < 8; ++bit) {
        const std::size_t c = byte * 8 + static_cast<std::size_t>(bit);
        if (c >= width) break;
        if (dots & (0x80u >> bit)) {
          columns[c] |= pin;
          used = std::max(used, c + 1);
        }
      }
    }
  }
  return used;
}

void dot_page_start(dot_page& page, dot_language language, std::size_t width) {
  page.language = language;
  page.width = width;
  page.line_bytes = (width + 7) / 8;
  page.band.assign(page.line_bytes * band_lines, 0);
  page.columns.assign(width, 0);
  page.lines_held = 0;
  page.pending_feed = 0;
}

namespace {

void print_band(dot_page& page, std::string& out) {
  const std::uint8_t* lines[band_lines];
  for (int k = 0; k < band_lines; ++k) lines[k] = page.band.data() + k * page.line_bytes;
  const std::size_t used = band_columns(lines, page.lines_held, page.width, page.columns.data());
  if (used) {
    if (page.pending_feed) page.language.feed(page.pending_feed, out);
    page.pending_feed = 0;
    page.language.pass(page.columns.data(), used, out);
  }
  page.pending_feed += band_lines * line_feed_units;
  page.lines_held = 0;
}

}  // namespace

void dot_page_line(dot_page& page, const std::uint8_t* line, std::string& out) {
  std::copy(line, line + page.line_bytes, page.band.begin() + page.lines_held * page.line_bytes);
  if (++page.lines_held == band_lines) print_band(page, out);
}

void dot_page_end(dot_page& page, std::string& out) {
  if (page.lines_held) print_band(page, out);
  page.pending_feed = 0;
}

void form_length(int length, std::string& out) {
  if (length % feed_units == 0 && length / feed_units > 0 && length / feed_units < 128) {
    out += {'\x1b', 'C', '\0', static_cast<char>(length / feed_units)};
    return;
  }
  int best_s = 1, best_m = 1, best_error = length;
  for (int s = 1; s <= 255; ++s) {
    for (int m : {length / s, length / s + 1}) {
      if (m < 1 || m > 127) continue;
      const int error = std::abs(s * m - length);
      if (error < best_error) best_s = s, best_m = m, best_error = error;
    }
  }
  out += {'\x1b', '3', static_cast<char>(best_s), '\x1b', 'C', static_cast<char>(best_m)};
}

}  // namespace qv::graphics
