// SPDX-License-Identifier: Apache-2.0
#include "printer_app/access/text_entry.h"

#include "printer_app/access/admin_access.h"
#include "printer_app/access/client_text.h"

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

namespace qv::printer_app {

bool refuse_request_text(pappl_client_t* client, bool* sent) {
  ipp_t* request = papplClientGetRequest(client);
  const char* bad = request ? attribute_with_control_byte(request) : nullptr;
  if (!bad) return false;
  char text[256];
  control_byte_refusal(bad, text, sizeof text);
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s request refused: %s",
                 ippOpString(ippGetOperation(request)), text);
  *sent = answer_bad_request(client, request, text);
  return true;
}

int refuse_form_text(pappl_client_t* client, int count, cups_option_t** form) {
  const char* bad = form ? field_with_control_byte(count, *form) : nullptr;
  if (!bad) return count;
  char text[256];
  control_byte_refusal(bad, text, sizeof text);
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Web form refused: %s", text);
  answer_and_hang_up(client, text, IPP_STATUS_ERROR_BAD_REQUEST, HTTP_STATUS_BAD_REQUEST);
  cupsFreeOptions(count, *form);
  *form = nullptr;
  return 0;
}

}  // namespace qv::printer_app
