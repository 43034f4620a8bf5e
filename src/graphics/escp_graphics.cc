// SPDX-License-Identifier: Apache-2.0
#include "graphics/escp_graphics.h"

namespace qv::graphics {

void escp_pass(const std::uint8_t* columns, std::size_t count, std::string& out) {
  out += {'\x1b', '*', '\x01', static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
  out.append(reinterpret_cast<const char*>(columns), count);
  out += '\r';
}

void escp_feed(int units, std::string& out) {
  for (; units > 0; units -= 255)
    out += {'\x1b', 'J', static_cast<char>(units > 255 ? 255 : units)};
}

void escp_job_start(int length, std::string& out) {
  out += {'\x1b', '@'};
  form_length(length, out);
}

void escp_page_end(std::string& out) { out += '\f'; }

}  // namespace qv::graphics
