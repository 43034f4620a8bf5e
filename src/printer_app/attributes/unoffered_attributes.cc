// SPDX-License-Identifier: Apache-2.0
#include "printer_app/attributes/unoffered_attributes.h"

#include <initializer_list>

namespace qv::printer_app {

// Looks each name up again after a deletion, whatever its value type, so repeated copies go too
// and an answer without them stays unchanged.
void leave_out_unoffered(ipp_t* response) {
  for (const char* name : {"mopria-certified", "printer-supply-info-uri"}) {
    while (ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO))
      ippDeleteAttribute(response, attr);
  }
}

}  // namespace qv::printer_app
