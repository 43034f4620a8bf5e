// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/document_formats.h"

#include <cstring>

#include "printer_app/options/driver_names.h"
#include "printer_app/system/drivers.h"

namespace qv::printer_app {

namespace {

bool is_mime_type(ipp_tag_t value_tag) {
  return (value_tag & ~IPP_TAG_CUPS_CONST) == IPP_TAG_MIMETYPE;
}

}  // namespace

bool printed_formats_of(ipp_tag_t group, ipp_tag_t value_tag, const char* name, int num_values,
                        const char* const* values, std::vector<const char*>* printed) {
  if (group != IPP_TAG_PRINTER || !is_mime_type(value_tag) || !name || !values ||
      std::strcmp(name, "document-format-supported") != 0)
    return false;
  printed->clear();
  for (int i = 0; i < num_values; ++i) {
    if (format_printed(values[i])) printed->push_back(values[i]);
  }
  return !printed->empty();
}

const char* preferred_format(ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                             const char* value) {
  if (group == IPP_TAG_PRINTER && is_mime_type(value_tag) && name && value &&
      std::strcmp(name, "document-format-preferred") == 0 && !format_printed(value))
    return "text/plain";
  return value;
}

bool document_format_taken(pappl_client_t* client) {
  ipp_t* request = papplClientGetRequest(client);
  pappl_printer_t* printer = papplClientGetPrinter(client);
  if (!request || !printer || ippGetOperation(request) == IPP_OP_CREATE_JOB) return true;
  ipp_attribute_t* attr = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE);
  const char* format = ippGetString(attr, 0, nullptr);
  if (!format) return true;
  // What the printer advertises, from the drivers' own table rather than a
  // copy of its driver attributes: libcups shares a copy's collections with
  // the printer's by a count that is not atomic, so that copies taken and
  // deleted on several threads at once (a request each) corrupt it.
  const printer_family* family = family_of_driver(papplPrinterGetDriverName(printer));
  const bool advertised = family_prints(family, format);
  ipp_attribute_t* detected =
      ippFindAttribute(request, "document-format-detected", IPP_TAG_MIMETYPE);
  if (advertised && detected && !family_prints(family, ippGetString(detected, 0, nullptr))) {
    papplLogClient(client, PAPPL_LOGLEVEL_INFO,
                   "The document looks like \"%s\", which this printer does not print; it goes "
                   "to the printer as it is.",
                   ippGetString(detected, 0, nullptr));
    ippDeleteAttribute(request, detected);
  }
  if (advertised) return true;
  papplClientRespondIPP(client, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED,
                        "This printer does not print \"%s\" documents.", format);
  ipp_attribute_t* unsupported = ippCopyAttribute(papplClientGetResponse(client), attr, 0);
  ippSetGroupTag(papplClientGetResponse(client), &unsupported, IPP_TAG_UNSUPPORTED_GROUP);
  return false;
}

}  // namespace qv::printer_app
