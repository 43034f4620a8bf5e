// SPDX-License-Identifier: Apache-2.0
#include "printer_app/attributes/media_sizes.h"

#include <cstring>

namespace {

// True when both sizes have the same dimensions (integers or ranges).
bool same_size(ipp_t* a, ipp_t* b) {
  for (const char* name : {"x-dimension", "y-dimension"}) {
    ipp_attribute_t* x = ippFindAttribute(a, name, IPP_TAG_ZERO);
    ipp_attribute_t* y = ippFindAttribute(b, name, IPP_TAG_ZERO);
    // A size lacking a dimension equals nothing, not even its like, so it is kept. A fixed length
    // never equals a range, even one that covers it.
    if (!x || !y || ippGetValueTag(x) != ippGetValueTag(y)) return false;
    int x_upper = 0, y_upper = 0;
    if (ippGetValueTag(x) == IPP_TAG_RANGE) {
      // Both calls run before the upper ends are compared, as they fill them in.
      if (ippGetRange(x, 0, &x_upper) != ippGetRange(y, 0, &y_upper) || x_upper != y_upper)
        return false;
    } else if (ippGetInteger(x, 0) != ippGetInteger(y, 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace qv::printer_app {

bool is_size_list(ipp_tag_t group, const char* name, int num_values) {
  // A single value cannot repeat, so it needs no pass through distinct_sizes.
  return group == IPP_TAG_PRINTER && name && num_values >= 2 &&
         std::strcmp(name, "media-size-supported") == 0;
}

std::vector<const ipp_t*> distinct_sizes(const ipp_t** values, int num_values) {
  std::vector<const ipp_t*> sizes;
  for (int i = 0; i < num_values; ++i) {
    bool seen = false;
    // Each size is compared with those already kept: A, B, A gives A, B. The result borrows the
    // caller's collections and must not outlive them.
    for (const ipp_t* s : sizes)
      seen = seen || same_size(const_cast<ipp_t*>(s), const_cast<ipp_t*>(values[i]));
    if (!seen) sizes.push_back(values[i]);
  }
  return sizes;
}

}  // namespace qv::printer_app
