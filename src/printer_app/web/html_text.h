// SPDX-License-Identifier: Apache-2.0
// Text put into the application's own HTML: every character that HTML
// reads as markup (& < > ") as its entity, so that a text (a label, a value,
// a refusal naming a client's field) is shown as it is and never read as
// markup.
#pragma once

#include <string>

namespace qv::printer_app {

std::string html_escaped(const std::string& text);

}  // namespace qv::printer_app
