// SPDX-License-Identifier: Apache-2.0
// A client's text refused at its entry (client_text.h): PAPPL 1.3 wrote it
// into the state file with only `"` and `\` escaped, so that a job's name
// holding line ends became directives at the next start, and into the log
// and the pages' headers. Every request's text is checked before PAPPL
// reads, logs or keeps any of it.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// An IPP request with a control byte in a name or text: answered
// client-error-bad-request, "Bad NAME value: ...", as PAPPL ends one (the
// rest of its document read and dropped, the connection kept); true, and
// *sent whether the answer went out. False for a request without one.
bool refuse_request_text(pappl_client_t* client, bool* sent);

// A web form of `count` fields with a control byte in one: answered 400
// with the same text, its fields freed and *form null, and 0 returned;
// otherwise `count`.
int refuse_form_text(pappl_client_t* client, int count, cups_option_t** form);

}  // namespace qv::printer_app
