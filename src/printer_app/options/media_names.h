// SPDX-License-Identifier: Apache-2.0
// The names of the printers' media. The 8.5 x 12 in continuous form has
// its standard name, na_fanfold-eur_8.5x12in; earlier versions called it
// custom_continuous_8.5x12in, which a state file may still hold for a
// printer's default and loaded media.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

inline constexpr const char* fanfold_12 = "na_fanfold-eur_8.5x12in";

// The name a media size of an earlier version has now; any other name as
// it is (nullptr for nullptr).
const char* current_media_name(const char* name);

// Gives the printer's default and loaded media their current names, where
// a state file stored an earlier one; changes nothing otherwise.
void rename_stored_media(pappl_printer_t* printer);

}  // namespace qv::printer_app
