// SPDX-License-Identifier: Apache-2.0
// The document formats a printer takes, from the drivers' table
// (printed_formats and family_prints, drivers.h): PAPPL 1.3 fills
// document-format-supported and document-format-preferred with page-image
// formats of its own, and checks a document's format against an attribute
// it never fills, so that a Print-Job, Send-Document or Validate-Job in a
// format no driver prints was accepted and the job then aborted.
#pragma once

#include <pappl/pappl.h>

#include <vector>

namespace qv::printer_app {

// For a printer's document-format-supported (`group`, `value_tag`,
// `name`): true, and *printed the values a driver prints, when there are
// any; false for any other attribute, or none printed.
bool printed_formats_of(ipp_tag_t group, ipp_tag_t value_tag, const char* name, int num_values,
                        const char* const* values, std::vector<const char*>* printed);

// The value for a printer's document-format-preferred: `value`, or
// text/plain when no driver prints it; `value` for any other attribute.
const char* preferred_format(ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                             const char* value);

// After PAPPL's own checks of a request's document: the format the client
// gave must be one the printer advertises, otherwise the request is
// answered client-error-document-format-not-supported, the format in the
// unsupported group, and false. An untyped document that PAPPL typed by
// its first bytes as a format the printer does not print (PDF,
// PostScript) keeps no type, so that it goes to the printer as it is.
// True for a Create-Job, or a request with no format.
bool document_format_taken(pappl_client_t* client);

}  // namespace qv::printer_app
