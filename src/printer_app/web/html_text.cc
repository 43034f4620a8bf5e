// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/html_text.h"

namespace qv::printer_app {

// Escapes in one pass over the input, so an entity just written is not escaped again; a single
// quote passes unchanged, so attribute values need double quotes.
std::string html_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace qv::printer_app
