// SPDX-License-Identifier: Apache-2.0
// media-size-supported holds each size once. PAPPL 1.3 makes it from the
// driver's media names, a size for each, so that Letter and the 8.5 x 11 in
// continuous form gave the size twice; the sizes are passed on once each,
// in their first place. A wrapper of ippAddCollections (pappl_fixes.h).
#include <pappl/pappl.h>

#include <cstring>
#include <vector>

#include "printer_app/pappl_mends/next_definition.h"

namespace {

// True when both sizes have the same dimensions (integers or ranges).
bool same_size(ipp_t* a, ipp_t* b) {
  for (const char* name : {"x-dimension", "y-dimension"}) {
    ipp_attribute_t* x = ippFindAttribute(a, name, IPP_TAG_ZERO);
    ipp_attribute_t* y = ippFindAttribute(b, name, IPP_TAG_ZERO);
    if (!x || !y || ippGetValueTag(x) != ippGetValueTag(y)) return false;
    int x_upper = 0, y_upper = 0;
    if (ippGetValueTag(x) == IPP_TAG_RANGE) {
      if (ippGetRange(x, 0, &x_upper) != ippGetRange(y, 0, &y_upper) || x_upper != y_upper)
        return false;
    } else if (ippGetInteger(x, 0) != ippGetInteger(y, 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

ipp_attribute_t* ippAddCollections(ipp_t* ipp, ipp_tag_t group, const char* name, int num_values,
                                   const ipp_t** values) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, const char*, int, const ipp_t**);
  static const fn real = qv::printer_app::next_definition<fn>("ippAddCollections");
  if (group != IPP_TAG_PRINTER || !name || !values || num_values < 2 ||
      std::strcmp(name, "media-size-supported") != 0)
    return real(ipp, group, name, num_values, values);
  std::vector<const ipp_t*> sizes;
  for (int i = 0; i < num_values; ++i) {
    bool seen = false;
    for (const ipp_t* s : sizes)
      seen = seen || same_size(const_cast<ipp_t*>(s), const_cast<ipp_t*>(values[i]));
    if (!seen) sizes.push_back(values[i]);
  }
  return real(ipp, group, name, static_cast<int>(sizes.size()), sizes.data());
}

}  // extern "C"
