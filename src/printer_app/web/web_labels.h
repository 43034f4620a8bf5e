// SPDX-License-Identifier: Apache-2.0
// The names a person reads in the web interface for the printers' own
// attributes and values: PAPPL shows an attribute under the text its
// localization has for the attribute's name ("quivan-body-lines"), and a
// value under the text for "attribute.value", else the keyword itself.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// The labels as a PAPPL strings resource ("key" = "text"; lines), in
// English.
extern const char web_labels[];

// Adds the labels to every language PAPPL has its own texts for, so that a
// browser asking for any of them sees the labels rather than the attribute
// names: in German, Spanish, French and Italian in those languages, in
// English for the others.
void add_web_labels(pappl_system_t* system);

}  // namespace qv::printer_app
