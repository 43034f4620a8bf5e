// SPDX-License-Identifier: Apache-2.0
#include "printer_app/attributes/answer_attributes.h"

#include <climits>
#include <cstring>
#include <vector>

#include "printer_app/devices/device_reach.h"
#include "printer_app/attributes/unoffered_attributes.h"

namespace qv::printer_app {

namespace {

void pair_security_with_uris(ipp_t* response) {
  ipp_attribute_t* uris = ippFindAttribute(response, "printer-uri-supported", IPP_TAG_URI);
  ipp_attribute_t* security = ippFindAttribute(response, "uri-security-supported", IPP_TAG_ZERO);
  // Equal counts are taken as already paired, and the values are left alone. One ipp URI beside
  // "none,tls" is 1 against 2, so the list is rebuilt as "none".
  if (!uris || !security || ippGetCount(uris) == ippGetCount(security)) return;
  std::vector<const char*> values;
  for (int i = 0; i < ippGetCount(uris); ++i) {
    const char* uri = ippGetString(uris, i, nullptr);
    // Both values are string literals, so the pointers stay good for the response, whose constant
    // tag lets it keep them uncopied.
    values.push_back(uri && std::strncmp(uri, "ipps:", 5) == 0 ? "tls" : "none");
  }
  // The old attribute goes first, or the answer would hold two of the same name.
  ippDeleteAttribute(response, security);
  ippAddStrings(response, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "uri-security-supported",
                static_cast<int>(values.size()), nullptr, values.data());
}

}  // namespace

void mend_printer_answer(pappl_printer_t* printer, ipp_t* response) {
  if (!response) return;
  ipp_attribute_t* up = ippFindAttribute(response, "printer-up-time", IPP_TAG_INTEGER);
  // Only a value below 1 is raised, so 0 becomes 1 and 5 stays 5.
  if (up && ippGetInteger(up, 0) < 1) ippSetInteger(response, &up, 0, 1);
  pair_security_with_uris(response);
  leave_out_unoffered(response);
  show_device_reach(printer, response);
}

bool is_web_languages(const char* name) {
  return name && std::strcmp(name, "printer-strings-languages-supported") == 0;
}

bool lacks_reasons(const char* name, int num_values) {
  // A job that already lists a reason keeps its own.
  return num_values == 0 && name && std::strcmp(name, "job-state-reasons") == 0;
}

int range_upper(ipp_tag_t group, const char* name, int upper) {
  // An upper end of 0 becomes INT_MAX, while one of 1 or more passes unchanged, as does any other
  // attribute's range.
  if (upper < 1 && group == IPP_TAG_PRINTER && name &&
      std::strcmp(name, "jpeg-k-octets-supported") == 0)
    return INT_MAX;  // PAPPL's own range for a spool of unknown size
  return upper;
}

int printer_id_value(ipp_tag_t group, const char* name, int value, int id_to_be) {
  // With `id_to_be` 3, a printer-id of 0 becomes 3 and one of 2 stays 2.
  if (value == 0 && id_to_be && group == IPP_TAG_PRINTER && name &&
      std::strcmp(name, "printer-id") == 0)
    return id_to_be;
  return value;
}

}  // namespace qv::printer_app
