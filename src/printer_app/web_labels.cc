// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web_labels.h"

#include <string>

namespace qv::papp {

// Holds the English labels and registers this same text under each of nine languages, so "ja" and
// "pl" get the English wording too. A new label needs adding only here, with its own closing
// semicolon and line break.
const char web_labels[] =
    "\"quivan-body-lines\" = \"Body lines per page\";\n"
    "\"quivan-left-margin\" = \"Left margin (columns)\";\n"
    "\"quivan-input-text\" = \"Input text\";\n"
    "\"quivan-input-text.utf-8\" = \"UTF-8, printed in the printer's character set\";\n"
    "\"quivan-input-text.bytes\" = \"Bytes as they are\";\n"
    "\"media.custom_continuous_8.5x11in\" = \"Continuous form 8.5 × 11 in\";\n"
    "\"media.custom_continuous_8.5x12in\" = \"Continuous form 8.5 × 12 in\";\n"
    "\"media-source.tractor\" = \"Tractor\";\n";

void add_web_labels(pappl_system_t* system) {
  // The languages of PAPPL 1.3's own texts.
  for (const char* language : {"en", "de", "es", "fr", "it", "ja", "nb-NO", "pl", "tr"}) {
    // Each language needs its own path, such as "/quivan-tr.strings", though the text behind them
    // is shared.
    const std::string path = std::string("/quivan-") + language + ".strings";
    papplSystemAddStringsData(system, path.c_str(), language, web_labels);
  }
}

}  // namespace qv::papp
