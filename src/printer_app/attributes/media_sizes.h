// SPDX-License-Identifier: Apache-2.0
// media-size-supported holds each size once. PAPPL 1.3 makes it from the
// driver's media names, a size for each, so that Letter and the 8.5 x 11 in
// continuous form gave the size twice; the sizes are passed on once each,
// in their first place.
#pragma once

#include <cups/ipp.h>

#include <vector>

namespace qv::printer_app {

// True for a printer's media-size-supported of two sizes or more.
bool is_size_list(ipp_tag_t group, const char* name, int num_values);

// The sizes of `values`, each once (the same dimensions, integers or
// ranges), in their first places.
std::vector<const ipp_t*> distinct_sizes(const ipp_t** values, int num_values);

}  // namespace qv::printer_app
