// SPDX-License-Identifier: Apache-2.0
// The entry check of the text a client hands in: every name and text of an
// IPP request (job-name, document-name, requesting-user-name, printer-name,
// printer-info, printer-location, media and every other value given as
// text, a name, a keyword or a URI, collections' members included) and
// every field of a web form, name and value. A value holding a control
// byte (below 32, or DEL) is refused with `control_byte_refusal`, the
// request then done nothing with: PAPPL 1.3 writes such text into its state
// file as it is (escaping only `"` and `\`), so that a job's name could
// close its printer's section there and name an admin group of the
// sender's choice, read back at the next start; and into its log and the
// pages' headers. Bytes from 128 up (UTF-8) are text like any other.
#pragma once

#include <cups/cups.h>

#include <cstddef>

namespace qv::printer_app {

// Whether `text` holds a byte below 32 or DEL (127).
bool has_control_byte(const char* text);

// The name of the first attribute of `message` with a string value (or a
// name) that holds a control byte, a collection's member named by the
// attribute that holds it; "an attribute name" when it is the name itself
// that holds one; null when there is none. Octet strings, which are bytes
// rather than text, are not looked at.
const char* attribute_with_control_byte(ipp_t* message);

// The same for the fields of a web form: the name of the first field whose
// value holds a control byte, "a field name" when a name holds one; null
// when there is none.
const char* field_with_control_byte(int count, const cups_option_t* fields);

// The refusal naming `name`, as "Bad NAME value: ...".
void control_byte_refusal(const char* name, char* text, size_t size);

}  // namespace qv::printer_app
