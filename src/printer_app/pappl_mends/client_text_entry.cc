// SPDX-License-Identifier: Apache-2.0
// The mend of PAPPL 1.3's use of a client's text as it is: written into the
// state file with only `"` and `\` escaped, so that a job's name holding
// line ends became directives at the next start (an admin group of the
// sender's choice, a printer of its making, the printers after it lost),
// and into the log and the pages' headers. Every request's text is checked
// at its entry (client_text.h), before PAPPL reads, logs or keeps any of it.
//
// - _papplClientProcessIPP (exported by PAPPL 1.3 though private): an IPP
//   request with a control byte in a name or text is answered
//   client-error-bad-request, "Bad NAME value: ...", and nothing else is
//   done with it.
// - papplClientGetForm: a web form with one in a field is answered 400
//   with the same text, and its page is handed no field.
#include <pappl/pappl.h>

#include "printer_app/access/text_entry.h"
#include "printer_app/pappl_mends/next_definition.h"

using qv::printer_app::next_definition;

extern "C" {

bool _papplClientProcessIPP(pappl_client_t* client) {
  using fn = bool (*)(pappl_client_t*);
  static const fn real = next_definition<fn>("_papplClientProcessIPP");
  bool sent = false;
  if (qv::printer_app::refuse_request_text(client, &sent)) return sent;
  return real(client);
}

int papplClientGetForm(pappl_client_t* client, cups_option_t** form) {
  using fn = int (*)(pappl_client_t*, cups_option_t**);
  static const fn real = next_definition<fn>("papplClientGetForm");
  return qv::printer_app::refuse_form_text(client, real(client, form), form);
}

}  // extern "C"
