// SPDX-License-Identifier: Apache-2.0
#include "graphics/proprinter_graphics.h"

namespace qv::graphics {

void proprinter_pass(const std::uint8_t* columns, std::size_t count, std::string& out) {
  out += {'\x1b', 'L', static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
  out.append(reinterpret_cast<const char*>(columns), count);
  out += '\r';
}

void proprinter_feed(int units, std::string& out) {
  for (; units > 0; units -= 255)
    out += {'\x1b', '3', static_cast<char>(units > 255 ? 255 : units), '\n'};
}

void proprinter_job_start(int length, std::string& out) { form_length(length, out); }

void proprinter_page_end(std::string& out) { out += '\f'; }

}  // namespace qv::graphics
