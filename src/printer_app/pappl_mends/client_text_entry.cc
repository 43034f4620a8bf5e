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

#include "printer_app/access/admin_access.h"
#include "printer_app/access/client_text.h"
#include "printer_app/pappl_mends/next_definition.h"

using qv::printer_app::next_definition;

// PAPPL 1.3's own, exported though private: reads what is left of the
// request's body.
extern "C" void _papplClientFlushDocumentData(pappl_client_t* client);

namespace {

// The answer to a refused IPP request, as PAPPL ends one: the rest of the
// request's document read and dropped, then the answer, the connection
// kept. Made here, as PAPPL has made no answer yet; its charset and
// language are the server's own, none of the request's.
bool answer_bad_request(pappl_client_t* client, ipp_t* request, const char* text) {
  ipp_t* response = ippNew();
  int minor = 0;
  const int major = ippGetVersion(request, &minor);
  ippSetVersion(response, major, minor);
  ippSetRequestId(response, ippGetRequestId(request));
  ippSetStatusCode(response, IPP_STATUS_ERROR_BAD_REQUEST);
  ippAddString(response, IPP_TAG_OPERATION, IPP_CONST_TAG(IPP_TAG_CHARSET), "attributes-charset",
               nullptr, "utf-8");
  ippAddString(response, IPP_TAG_OPERATION, IPP_CONST_TAG(IPP_TAG_LANGUAGE),
               "attributes-natural-language", nullptr, "en");
  ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr, text);
  http_t* http = papplClientGetHTTP(client);
  if (httpGetState(http) != HTTP_STATE_POST_SEND) _papplClientFlushDocumentData(client);
  bool sent = papplClientRespond(client, HTTP_STATUS_OK, nullptr, "application/ipp", 0,
                                 ippLength(response));
  if (sent) sent = ippWrite(http, response) == IPP_STATE_DATA;
  ippDelete(response);
  return sent;
}

}  // namespace

extern "C" {

bool _papplClientProcessIPP(pappl_client_t* client) {
  using fn = bool (*)(pappl_client_t*);
  static const fn real = next_definition<fn>("_papplClientProcessIPP");
  ipp_t* request = papplClientGetRequest(client);
  const char* bad = request ? qv::printer_app::attribute_with_control_byte(request) : nullptr;
  if (!bad) return real(client);
  char text[256];
  qv::printer_app::control_byte_refusal(bad, text, sizeof text);
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s request refused: %s",
                 ippOpString(ippGetOperation(request)), text);
  return answer_bad_request(client, request, text);
}

int papplClientGetForm(pappl_client_t* client, cups_option_t** form) {
  using fn = int (*)(pappl_client_t*, cups_option_t**);
  static const fn real = next_definition<fn>("papplClientGetForm");
  const int count = real(client, form);
  const char* bad = form ? qv::printer_app::field_with_control_byte(count, *form) : nullptr;
  if (!bad) return count;
  char text[256];
  qv::printer_app::control_byte_refusal(bad, text, sizeof text);
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Web form refused: %s", text);
  qv::printer_app::answer_and_hang_up(client, text, IPP_STATUS_ERROR_BAD_REQUEST,
                                      HTTP_STATUS_BAD_REQUEST);
  cupsFreeOptions(count, *form);
  *form = nullptr;
  return 0;
}

}  // extern "C"
